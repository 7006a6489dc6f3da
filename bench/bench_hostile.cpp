// Feeds the framework's readers files made to hurt them and prints, for
// each file, the reader's status, its time and its peak memory.
//
//   bench_hostile [--only NAME] [--scale small|large|both] [--keep DIR]
//
// Every kind of file is made at two sizes, most ten times apart ("small"
// and "large"), so that the growth shows: a reader that is near-linear takes
// about ten times as long on the large file.  Each file is read in a child
// process of its own (this program again with --read), so that the peak
// memory (wait4's ru_maxrss) is that of the reader alone; wall time is taken
// with a steady clock around fork and wait4.  Nothing is asserted: the
// program prints figures.  Its exit status is 1 when a child crashed, 2 on a
// usage error.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <zlib.h>

#include "../tests/common/random_edits.h"
#include "../tests/common/short_names.h"
#include "../tests/common/tags_in_blocks.h"
#include "../tests/common/walk_listener.h"
#include "ie_imp_RTF.h"
#include "ie_imp_Text.h"
#include "ie_types.h"
#include "pd_Document.h"
#include "px_CR_Object.h"
#include "px_CR_Span.h"
#include "xap_Dictionary.h"
#include "xap_Prefs.h"

namespace fs = std::filesystem;

namespace {

// How a file is read.
enum Reader
{
    WORD_LIST,
    UTF8_TEXT,
    RTF,
    NATIVE,
    NATIVE_GZIP,
    // Pasted at the start of "Hello", the file's bytes in memory.
    RTF_PASTE,
    TEXT_PASTE,
    PREFS,
    NATIVE_TO_RTF,
    // Read as RTF or text, saved as gzip native and read back.
    RTF_GZIP_BACK,
    TEXT_GZIP_BACK,
    // Read as text, made bold, a section mark put inside every thousandth
    // paragraph, saved as native and read back.
    SECTION_SPLIT_BACK,
    // Edits: the file's bytes pasted a piece at a time in the middle, or the
    // number of random edits on its first line and the RTF document to edit
    // after it.
    PASTE_EACH,
    EDIT_UNDO_REDO,
    // As many schemes as the file's number, then 1,000 of them renamed, each
    // rename followed by a lookup of the new name.
    PREFS_RENAME,
    // A Word file read, saved as native and as gzip native, and each read
    // back.
    WORD_NATIVE_BACK,
    // Preferences made as the file's line says ("value", "escaped",
    // "schemes" or "keys" and a count) and saved: read means saved,
    // refused means the save failed.
    PREFS_SAVE,
};

const char* const s_readerNames[] = {"wordlist",  "utf8",      "rtf",        "native",
                                     "native-gz", "rtf-paste", "text-paste", "prefs",
                                     "native>rtf", "rtf>gz>",   "text>gz>",   "split>sqx>",
                                     "paste-each", "edit-undo",  "prefs-ren",
                                     "doc>sqx>",   "prefs-save"};

// One kind of file; make writes the file of the given count (the large
// count is the one the figures were taken at; the small one a tenth).
struct Case
{
    const char* name;
    Reader reader;
    long largeCount;
    const char* unit;
    std::function<void(FILE*, long)> make;
    long smallCount = 0; // 0: a tenth of the large count
};

void put(FILE* fp, const std::string& s)
{
    std::fwrite(s.data(), 1, s.size(), fp);
}

void repeat(FILE* fp, const std::string& s, long n)
{
    std::string block;
    for (long k = 0; k < n; k++)
    {
        block += s;
        if (block.size() > (1u << 20))
        {
            put(fp, block);
            block.clear();
        }
    }
    put(fp, block);
}

// head, then format filled with 0 to n - 1, then tail.
void numbered(FILE* fp, const char* head, const char* format, long n, const char* tail)
{
    put(fp, head);
    for (long k = 0; k < n; k++)
        std::fprintf(fp, format, k);
    put(fp, tail);
}

// Ten thousand tab stops, then n sibling groups.
void groupsOverTabStops(FILE* fp, long n)
{
    put(fp, "{\\rtf1 ");
    repeat(fp, "\\tx720", 10000);
    repeat(fp, "{}", n);
    put(fp, " x\\par}");
}

const char* const s_head = "<scrivox><section><p>";
const char* const s_tail = "</p></section></scrivox>";

// Deflates what it is given into the file as one gzip stream as it goes,
// so that the maker holds little of it.
class GzipWriter
{
public:
    explicit GzipWriter(FILE* fp) : m_fp(fp), m_out(1 << 16)
    {
        deflateInit2(&m_zs, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    }
    ~GzipWriter()
    {
        feed(Z_FINISH);
        deflateEnd(&m_zs);
    }
    GzipWriter(const GzipWriter&) = delete;
    GzipWriter& operator=(const GzipWriter&) = delete;

    void put(const std::string& s)
    {
        m_pending += s;
        if (m_pending.size() >= (1u << 20))
            feed(Z_NO_FLUSH);
    }

private:
    void feed(int flush)
    {
        m_zs.next_in = reinterpret_cast<Bytef*>(&m_pending[0]);
        m_zs.avail_in = static_cast<uInt>(m_pending.size());
        do
        {
            m_zs.next_out = m_out.data();
            m_zs.avail_out = static_cast<uInt>(m_out.size());
            deflate(&m_zs, flush);
            std::fwrite(m_out.data(), 1, m_out.size() - m_zs.avail_out, m_fp);
        } while (m_zs.avail_out == 0);
        m_pending.clear();
    }

    FILE* m_fp;
    z_stream m_zs{};
    std::vector<unsigned char> m_out;
    std::string m_pending;
};

// head, the unit again and again, and tail, about n bytes in all, as one
// gzip stream.
void gzipRepeated(FILE* fp, const std::string& head, const std::string& unit, long n, const std::string& tail)
{
    GzipWriter out(fp);
    std::string block;
    while (block.size() + unit.size() <= (1u << 20))
        block += unit;
    const long blockUnits = static_cast<long>(block.size() / unit.size());
    long units = (n - static_cast<long>(head.size() + tail.size())) / static_cast<long>(unit.size());
    out.put(head);
    for (; units >= blockUnits; units -= blockUnits)
        out.put(block);
    out.put(block.substr(0, static_cast<size_t>(units) * unit.size()));
    out.put(tail);
}

// head, format filled with 0 to n - 1, then tail, as one gzip stream.
void gzipNumbered(FILE* fp, const std::string& head, const char* format, long n, const std::string& tail)
{
    GzipWriter out(fp);
    out.put(head);
    char buf[256];
    for (long k = 0; k < n; k++)
    {
        std::snprintf(buf, sizeof buf, format, k);
        out.put(buf);
    }
    out.put(tail);
}

// A paragraph of one letter, nine bytes of XML.
const char* const s_letterParagraph = "<p>x</p>\n";

// Rows for lookups and memory per formatting set, word and attribute.  The
// small file of each is the size a fault was seen at, the large one ten
// times that.
std::vector<Case> lookupAndMemoryCases()
{
    return {
        {"rtf-export-colours", NATIVE_TO_RTF, 1000000, "colours",
         [](FILE* fp, long n) { numbered(fp, s_head, "<c props=\"color:%06lx\">x</c>", n, s_tail); }},
        {"native-named-styles", NATIVE, 1000000, "styles",
         [](FILE* fp, long n) {
             numbered(fp, "<scrivox><styles>", "<s name=\"style %ld\" props=\"font-size:12pt\"/>", n,
                      "</styles></scrivox>");
         }},
        {"native-named-pictures", NATIVE, 1000000, "pictures",
         [](FILE* fp, long n) {
             numbered(fp, s_head, "<i dataid=\"p%ld\" props=\"width:1in; height:1in\"/>", n, s_tail);
         }},
        {"native-value-640m", NATIVE, 640L << 20, "bytes",
         [](FILE* fp, long n) {
             put(fp, "<scrivox><section><p style=\"");
             repeat(fp, std::string(1 << 16, 'v'), n >> 16);
             put(fp, "\"/></section></scrivox>");
         }},
        {"wordlist-same-word", WORD_LIST, 50000000, "lines",
         [](FILE* fp, long n) { repeat(fp, "a\n", n); }},
        {"prefs-long-name", PREFS, 100L << 20, "name bytes",
         [](FILE* fp, long n) {
             put(fp, "<QelPreferences><Select scheme=\"_builtin_\"/><Scheme name=\"mine\" ");
             repeat(fp, std::string(1 << 16, 'k'), n >> 16);
             put(fp, "=\"1\"/></QelPreferences>");
         }},
    };
}

std::vector<Case> cases()
{
    return {
        {"wordlist-words", WORD_LIST, 1000000, "words",
         [](FILE* fp, long n) {
             // Not in order, so that each word lands somewhere inside the list.
             for (long k = 0; k < n; k++)
                 std::fprintf(fp, "w%ld\n", (k * 7919) % n);
         }},
        {"wordlist-cyrillic-line", WORD_LIST, 2 << 20, "characters",
         [](FILE* fp, long n) { repeat(fp, "\xd0\x96", n); }},
        {"utf8-cyrillic-line", UTF8_TEXT, 1 << 20, "characters",
         [](FILE* fp, long n) { repeat(fp, "\xd0\x96", n); }},
        {"rtf-colour-table", RTF, 200000, "colours",
         [](FILE* fp, long n) {
             put(fp, "{\\rtf1{\\colortbl;");
             repeat(fp, "\\red1\\green2\\blue3;", n);
             put(fp, "}x}");
         }},
        {"rtf-tab-stops", RTF, 1000000, "tab stops",
         [](FILE* fp, long n) {
             put(fp, "{\\rtf1 ");
             repeat(fp, "\\tx720", n);
             put(fp, " x\\par}");
         }},
        {"rtf-open-groups", RTF, 10000000, "groups",
         [](FILE* fp, long n) { repeat(fp, "{", n); }},
        {"rtf-groups-over-tabs", RTF, 1000000, "groups", groupsOverTabStops},
        {"rtf-paste-paragraphs", RTF_PASTE, 200000, "paragraphs",
         [](FILE* fp, long n) { repeat(fp, "ab\\par ", n); }},
        {"text-paste-lines", TEXT_PASTE, 200000, "lines",
         [](FILE* fp, long n) { repeat(fp, "line\n", n); }},
        {"native-nested-inline", NATIVE, 20000, "levels",
         [](FILE* fp, long n) {
             put(fp, s_head);
             repeat(fp, "<c props=\"font-weight:bold\">x", n);
             repeat(fp, "</c>", n);
             put(fp, s_tail);
         }},
        {"native-attributes", NATIVE, 200000, "attributes",
         [](FILE* fp, long n) {
             numbered(fp, "<scrivox><section><p", " a%ld=\"v\"", n, ">x</p></section></scrivox>");
         }},
        {"native-data-items", NATIVE, 100000, "items",
         [](FILE* fp, long n) {
             numbered(fp, "<scrivox><data>", "<d name=\"i%ld\">QUJD</d>", n, "</data></scrivox>");
         }},
        {"native-styles", NATIVE, 50000, "styles",
         [](FILE* fp, long n) {
             numbered(fp, "<scrivox><styles>", "<s name=\"s%ld\" props=\"font-size:12pt\"/>", n,
                      "</styles></scrivox>");
         }},
        {"native-huge-value", NATIVE, 64 << 20, "bytes",
         [](FILE* fp, long n) {
             put(fp, "<scrivox><section><p style=\"");
             repeat(fp, std::string(1 << 16, 'v'), n >> 16);
             put(fp, "\"/></section></scrivox>");
         }},
        {"native-gz-bomb", NATIVE_GZIP, 1L << 30, "inflated bytes",
         [](FILE* fp, long n) { gzipRepeated(fp, s_head, " ", n, s_tail); }},
    };
}

// Rows for files the framework writes and must open again, and for the
// inputs that once cost a reader more than their size.
std::vector<Case> writtenAndReadBackCases()
{
    return {
        {"native-gz-empty-paras", RTF_GZIP_BACK, 200000, "paragraphs",
         [](FILE* fp, long n) {
             put(fp, "{\\rtf1 ");
             repeat(fp, "\\par ", n);
             put(fp, "}");
         }},
        {"native-gz-text-lines", TEXT_GZIP_BACK, 4L << 20, "bytes",
         [](FILE* fp, long n) { repeat(fp, "line 1234\n", n / 10); }},
        {"native-section-split", SECTION_SPLIT_BACK, 200000, "paragraphs",
         [](FILE* fp, long n) { repeat(fp, "Hello\n", n); }},
        {"prefs-schemes", PREFS, 64000, "schemes",
         [](FILE* fp, long n) {
             put(fp, "<QelPreferences><Select scheme=\"_builtin_\"/>");
             numbered(fp, "", "<Scheme name=\"scheme %ld\" Zoom=\"100\"/>\n", n, "</QelPreferences>");
         },
         16000},
        {"native-props-value", NATIVE, 64L << 20, "bytes",
         [](FILE* fp, long n) {
             put(fp, "<scrivox><section><p props=\"font-family:");
             repeat(fp, std::string(1 << 16, 'A'), n >> 16);
             put(fp, "\">x</p></section></scrivox>");
         },
         16L << 20},
    };
}

// Reads the file, saves it as type and reads that back; the last status
// that was not 0, else 0.
int saveAndReadBack(PD_Document& doc, const char* path, int type)
{
    const std::string out = std::string(path) + (type == FILETYPE_NATIVE ? ".sqx" : ".zsqx");
    int status = doc.saveAs(out.c_str(), type);
    if (status == 0)
    {
        PD_Document back;
        status = back.readFromFile(out.c_str(), type);
    }
    std::remove(out.c_str());
    return status;
}

int writeAndReadBack(Reader reader, const char* path)
{
    if (reader == WORD_NATIVE_BACK)
    {
        PD_Document doc;
        int status = doc.readFromFile(path, FILETYPE_MSWORD_97);
        if (status == 0)
            status = saveAndReadBack(doc, path, FILETYPE_NATIVE);
        return status == 0 ? saveAndReadBack(doc, path, FILETYPE_NATIVE_GZIP) : status;
    }
    PD_Document doc;
    const int type = reader == RTF_GZIP_BACK ? FILETYPE_RTF : FILETYPE_TEXT;
    const int status = doc.readFromFile(path, type);
    if (status != 0)
        return status;
    if (reader != SECTION_SPLIT_BACK)
        return saveAndReadBack(doc, path, FILETYPE_NATIVE_GZIP);
    // Formatted text is what the reader refused right after a section mark.
    DocPos end = 0;
    doc.getBounds(UT_TRUE, end);
    const char* bold[] = {"font-weight", "bold", nullptr};
    if (!doc.changeSpanFmt(CHANGEFMT_ADD, 2, end, nullptr, bold))
        return STATUS_FAILED;
    // Each line is a mark and five letters; from the end, so that the places
    // before stay where they were.
    for (long line = (static_cast<long>(end) - 2) / 6 / 1000 * 1000; line >= 0; line -= 1000)
        if (!doc.insertStrux(static_cast<DocPos>(4 + 6 * line), STRUX_SECTION))
            return STATUS_FAILED;
    return saveAndReadBack(doc, path, FILETYPE_NATIVE);
}

// The piece of text that PASTE_EACH pastes at a time: a few characters and
// each kind of line and page break.
const std::string s_pastePiece("ab\r\ncd\n\ref\rg\0h\f", 15);

// About 164 pages of paragraphs with a few bold and italic words each.
void pagesOfRtf(FILE* fp)
{
    put(fp, "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs28 ");
    for (int paragraph = 0; paragraph < 820; paragraph++)
    {
        std::string text;
        for (int word = 0; word < 70; word++)
        {
            const char* const words[] = {"piece", "table", "word", "edit", "paragraph", "undo"};
            const std::string w = words[(paragraph * 7 + word * 3) % 6];
            text += word % 17 == 5 ? "{\\b " + w + "} " : word % 23 == 9 ? "{\\i " + w + "} " : w + " ";
        }
        put(fp, text + "\\par\n");
    }
    put(fp, "}");
}

// Rows for the budget of a native read: small gzip files of one-letter
// paragraphs that unpack to 16 and 64 MiB, and to just under and just over
// the 256 MiB a stream may unpack to, read as gzip and as plain files; a
// gzip stream of elements the reader keeps nothing of, and one of inline
// formatting opened and closed, each just under 256 MiB unpacked (a tenth
// of that for the small file); nested formatting with a name of its own at
// each level; and the framework's own native and gzip native files of the
// 300- and 3,000-page benchmark documents (bench/data) read back.
std::vector<Case> budgetCases()
{
    const long underCap = (256L << 20) - (100L << 10);
    const auto letters = [](FILE* fp, long n) {
        gzipRepeated(fp, "<scrivox><section>", s_letterParagraph, n, "</section></scrivox>");
    };
    return {
        {"native-gz-letter-paras", NATIVE_GZIP, 64L << 20, "unpacked bytes", letters, 16L << 20},
        {"native-gz-letter-cap", NATIVE_GZIP, (256L << 20) + (1L << 20), "unpacked bytes", letters, underCap},
        {"native-letter-paras", NATIVE, 64L << 20, "bytes",
         [](FILE* fp, long n) {
             put(fp, "<scrivox><section>");
             repeat(fp, s_letterParagraph, (n - 38) / 9);
             put(fp, "</section></scrivox>");
         },
         16L << 20},
        {"native-gz-unknown-elems", NATIVE_GZIP, underCap, "unpacked bytes",
         [](FILE* fp, long n) { gzipRepeated(fp, s_head, "<x/>", n, s_tail); }},
        {"native-gz-format-toggles", NATIVE_GZIP, underCap, "unpacked bytes",
         [](FILE* fp, long n) {
             gzipRepeated(fp, s_head, "<c props=\"a:b\"/><c props=\"a:c\"/>", n, s_tail);
         }},
        {"native-nested-formats", NATIVE, 3000, "levels",
         [](FILE* fp, long n) {
             put(fp, s_head);
             for (long k = 0; k < n; k++)
                 std::fprintf(fp, "<c a%ld=\"v\">x", k);
             repeat(fp, "</c>", n);
             put(fp, s_tail);
         },
         1000},
        {"native-word-back", WORD_NATIVE_BACK, 3000, "pages",
         [](FILE* fp, long n) {
             const fs::path doc = fs::path(__FILE__).parent_path() / "data" / ("bench_" + std::to_string(n) + ".doc");
             std::ifstream in(doc, std::ios::binary);
             const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
             if (bytes.empty())
                 std::fprintf(stderr, "cannot read %s\n", doc.c_str());
             put(fp, bytes);
         },
         300},
    };
}

// A data item of 1 MiB as the writer writes it: Base64 in lines of 72.
std::string mebibyteItem(long k)
{
    std::string line;
    for (int g = 0; g < 18; g++)
        line += "QUJD";
    line += "\n";
    std::string item = "<d name=\"item" + std::to_string(k) + "\" mime-type=\"image/png\" base64=\"yes\">\n";
    // 1 MiB is 349,525 groups of three bytes and one byte more.
    for (long g = 0; g < 349525 / 18; g++)
        item += line;
    item += line.substr(0, 4 * (349525 % 18)) + "QQ==\n</d>\n";
    return item;
}

void dataItems(FILE* fp, long n, bool gzip)
{
    std::unique_ptr<GzipWriter> packed(gzip ? new GzipWriter(fp) : nullptr);
    auto out = [&](const std::string& s) { packed ? packed->put(s) : put(fp, s); };
    out("<scrivox><section><p>x</p></section><data>\n");
    for (long k = 0; k < n; k++)
        out(mebibyteItem(k));
    out("</data></scrivox>");
}

// Rows for what expat keeps besides the document (the declarations of a
// DOCTYPE, entities expanded in a value, the names of elements and
// attributes), for gzip files of what the document does not keep, and for
// formatting made again and again.  The large file of each is the size a
// fault was seen at.
std::vector<Case> parserAndPackingCases()
{
    const std::string entity = "<!DOCTYPE scrivox [<!ENTITY e \"" + std::string(10000, 'e') + "\">]>\n";
    const std::string attlists = "<!DOCTYPE scrivox [\n";
    return {
        // Blanks after the declaration keep expat's own bound on what
        // entities may expand to relative to the input (a hundred times)
        // from refusing the file.
        {"native-gz-entity-value", NATIVE_GZIP, 8388, "references",
         [entity](FILE* fp, long n) {
             const std::string head =
                 entity + std::string(static_cast<size_t>(n) * 128, ' ') + "<scrivox><section><p><x a=\"";
             const std::string tail = "\"/></p></section></scrivox>";
             gzipRepeated(fp, head, "&e;", static_cast<long>(head.size() + tail.size()) + 3 * n, tail);
         }},
        {"native-gz-attlists", NATIVE_GZIP, 2000000, "declarations",
         [attlists](FILE* fp, long n) {
             gzipNumbered(fp, attlists, "<!ATTLIST x%ld a CDATA \"v\">\n", n, "]>\n<scrivox/>");
         }},
        {"native-gz-element-names", NATIVE_GZIP, 8000000, "names",
         [](FILE* fp, long n) { gzipNumbered(fp, s_head, "<x%ld/>", n, s_tail); }},
        {"native-gz-attr-names", NATIVE_GZIP, 8000000, "names",
         [](FILE* fp, long n) { gzipNumbered(fp, s_head, "<x a%ld=\"\"/>", n, s_tail); }},
        {"prefs-attlists", PREFS, 2000000, "declarations",
         [attlists](FILE* fp, long n) {
             put(fp, attlists);
             numbered(fp, "", "<!ATTLIST x%ld a CDATA \"v\">\n", n, "]>\n");
             put(fp, "<QelPreferences><Select scheme=\"_builtin_\"/></QelPreferences>");
         }},
        {"prefs-element-names", PREFS, 8000000, "names",
         [](FILE* fp, long n) {
             numbered(fp, "<QelPreferences><Select scheme=\"_builtin_\"/>", "<x%ld/>", n, "</QelPreferences>");
         }},
        {"native-data-items-1m", NATIVE, 200, "items of 1 MiB",
         [](FILE* fp, long n) { dataItems(fp, n, false); }},
        {"native-gz-data-items-1m", NATIVE_GZIP, 200, "items of 1 MiB",
         [](FILE* fp, long n) { dataItems(fp, n, true); }},
        {"native-gz-breaks", NATIVE_GZIP, 46000000, "breaks",
         [](FILE* fp, long n) {
             const std::string unit = "<br/><cbr/><pbr/>";
             gzipRepeated(fp, s_head, unit,
                          static_cast<long>(std::strlen(s_head) + std::strlen(s_tail) + unit.size() * (n / 3)),
                          s_tail);
         }},
        {"native-runs-300-formats", NATIVE, 1000000, "runs",
         [](FILE* fp, long n) {
             put(fp, s_head);
             for (long k = 0; k < n; k++)
                 std::fprintf(fp, "<c props=\"color:%06lx; font-size:12pt\">abcdef</c>",
                              (k % 300) * 4099);
             put(fp, s_tail);
         }},
    };
}

// One start tag of n distinct short attribute names, the first given again
// at its end when repeated (expat then refuses the tag, having entered every
// name in its tables), in between head and tail, gzipped or not.
void oneTagOfNames(FILE* fp, long n, bool repeated, bool gzip, const std::string& head, const std::string& tail)
{
    std::unique_ptr<GzipWriter> packed(gzip ? new GzipWriter(fp) : nullptr);
    auto out = [&](const std::string& s) { packed ? packed->put(s) : put(fp, s); };
    out(head);
    std::string block;
    for (long k = 0; k < n; k++)
    {
        block += " " + lekvano_test::shortName(k) + "=\"\"";
        if (block.size() > (1u << 20))
        {
            out(block);
            block.clear();
        }
    }
    out(block + (repeated ? " a=\"\"" : "") + tail);
}

// Three start tags of n new names each, all in one block of 16 MB after a
// comment that makes the feeder's block that large, gzipped or not.
void tagsInOneBlock(FILE* fp, long n, bool gzip, const std::string& head, const std::string& tail)
{
    const lekvano_test::TagLayout tags = lekvano_test::tagsOfNewNames(head, tail, 3, n, true, 16u << 20);
    if (!gzip)
    {
        put(fp, tags.text);
        return;
    }
    GzipWriter packed(fp);
    packed.put(tags.text);
}

// Rows for one start tag: of millions of names that expat refuses at its
// end (native gzip, preferences) or would accept, and of one name 100 MB
// long.  The large file of each is the size a fault was seen at.
std::vector<Case> oneTagCases()
{
    const std::string prefsTail = "><Select scheme=\"_builtin_\"/></QelPreferences>";
    const std::string head = std::string(s_head) + "<x";
    const std::string tail = "/>" + std::string(s_tail);
    return {
        {"native-gz-tag-names-again", NATIVE_GZIP, 8000000, "names",
         [head, tail](FILE* fp, long n) { oneTagOfNames(fp, n, true, true, head, tail); }},
        {"native-gz-tag-names", NATIVE_GZIP, 8000000, "names",
         [head, tail](FILE* fp, long n) { oneTagOfNames(fp, n, false, true, head, tail); }},
        {"prefs-tag-names-again", PREFS, 8000000, "names",
         [prefsTail](FILE* fp, long n) { oneTagOfNames(fp, n, true, false, "<QelPreferences", prefsTail); }},
        // Each tag fits what the budget leaves when the block comes; two
        // keep more than half the budget.
        {"native-gz-tags-one-block", NATIVE_GZIP, 500000, "names a tag",
         [](FILE* fp, long n) { tagsInOneBlock(fp, n, true, "<scrivox><section>", "</section></scrivox>"); }},
        {"prefs-tags-one-block", PREFS, 500000, "names a tag",
         [](FILE* fp, long n) {
             tagsInOneBlock(fp, n, false, "<QelPreferences>", "<Select scheme=\"_builtin_\"/></QelPreferences>");
         }},
        {"native-long-attr-name", NATIVE, 100, "MB name",
         [](FILE* fp, long n) {
             put(fp, std::string(s_head) + "<x ");
             repeat(fp, std::string(1u << 20, 'n'), n);
             put(fp, "=\"\"/>" + std::string(s_tail));
         }},
        {"native-long-elem-name", NATIVE, 100, "MB name",
         [](FILE* fp, long n) {
             put(fp, std::string(s_head) + "<x");
             repeat(fp, std::string(1u << 20, 'n'), n);
             put(fp, "/>" + std::string(s_tail));
         }},
    };
}

// Rows for editing: many small pastes in the middle, and many random edits
// of every kind on a long document undone and redone.
std::vector<Case> editCases()
{
    return {
        {"text-paste-middle", PASTE_EACH, 16000, "pastes",
         [](FILE* fp, long n) { repeat(fp, s_pastePiece, n); }},
        {"edits-undo-redo-164pp", EDIT_UNDO_REDO, 64000, "edits",
         [](FILE* fp, long n) {
             std::fprintf(fp, "%ld\n", n);
             pagesOfRtf(fp);
         }},
    };
}

// Pastes the file's bytes into a new document after "He" of "Hello".
int pasteFile(Reader reader, const char* path)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    PD_Document doc;
    const UT_UCS2Char hello[] = {'H', 'e', 'l', 'l', 'o'};
    if (doc.newDocument() != STATUS_OK || !doc.insertSpan(2, hello, 5))
        return STATUS_FAILED;
    IE_Imp_RTF rtf(&doc);
    IE_Imp_Text text(&doc);
    IE_Imp& imp = reader == RTF_PASTE ? static_cast<IE_Imp&>(rtf) : static_cast<IE_Imp&>(text);
    PD_DocumentRange range = {&doc, 4, 4};
    return imp.pasteFromBuffer(&range, reinterpret_cast<unsigned char*>(&bytes[0]),
                               static_cast<unsigned int>(bytes.size()));
}

// Renamed preferences schemes: the small count is where a lookup after
// each rename once took 3 s in all, the large one where it took 27 s.
std::vector<Case> prefsRenameCases()
{
    return {
        {"prefs-rename-lookup", PREFS_RENAME, 30000, "schemes",
         [](FILE* fp, long n) { std::fprintf(fp, "%ld\n", n); }, 7500},
    };
}

// Preferences saved: one value of plain letters, whose line the text-mode
// stream once searched again for every buffer it filled (15 MB took 1 s,
// 60 MB 14 s); and what the writer once wrote but its reader refused: a
// value that escapes past the reader's token limit (each letter becomes
// seven bytes), 100,000 schemes of 20 short values, a million keys in one
// scheme.
std::vector<Case> prefsSaveCases()
{
    const auto shape = [](const char* name) {
        return [name](FILE* fp, long n) { std::fprintf(fp, "%s %ld\n", name, n); };
    };
    return {
        {"prefs-save-value", PREFS_SAVE, 60000000, "value bytes", shape("value"), 15000000},
        {"prefs-save-escaped", PREFS_SAVE, 45000000, "value bytes", shape("escaped")},
        {"prefs-save-schemes", PREFS_SAVE, 100000, "schemes", shape("schemes")},
        {"prefs-save-keys", PREFS_SAVE, 1000000, "keys", shape("keys")},
    };
}

std::vector<Case> allCases()
{
    std::vector<Case> all = cases();
    for (Case& c : lookupAndMemoryCases())
        all.push_back(std::move(c));
    for (Case& c : writtenAndReadBackCases())
        all.push_back(std::move(c));
    for (Case& c : editCases())
        all.push_back(std::move(c));
    for (Case& c : prefsRenameCases())
        all.push_back(std::move(c));
    for (Case& c : prefsSaveCases())
        all.push_back(std::move(c));
    for (Case& c : budgetCases())
        all.push_back(std::move(c));
    for (Case& c : parserAndPackingCases())
        all.push_back(std::move(c));
    for (Case& c : oneTagCases())
        all.push_back(std::move(c));
    return all;
}

// Statuses a reader may give, by the child's exit code less 10.
const int s_statuses[] = {0, STATUS_FAILED, STATUS_INPUT_UNREADABLE, STATUS_OUT_OF_MEMORY,
                          STATUS_MALFORMED_INPUT};
constexpr int kStatusCount = sizeof(s_statuses) / sizeof(s_statuses[0]);

// Preferences of a front end whose built-in scheme is empty.
class BenchPrefs : public XAP_Prefs
{
public:
    explicit BenchPrefs(const char* path) : XAP_Prefs(nullptr), m_path(path)
    {
        addScheme(new XAP_PrefsScheme(this, "_builtin_"));
    }
    const char* getBuiltinSchemeName() const override { return "_builtin_"; }
    const char* getPrefsPathname() const override { return m_path.c_str(); }

private:
    std::string m_path;
};

int readPrefs(const char* path)
{
    BenchPrefs prefs(path);
    return prefs.loadPrefsFile() ? 0 : STATUS_FAILED;
}

// Every other rename takes the name of a later scheme, which the renamed one
// then hides; every lookup must find the renamed scheme.
int renamePrefsSchemes(const char* path)
{
    long count = 0;
    std::ifstream in(path);
    if (!(in >> count) || count < 2000)
        return STATUS_FAILED;
    BenchPrefs prefs(path);
    std::vector<XAP_PrefsScheme*> schemes;
    for (long k = 0; k < count; k++)
    {
        schemes.push_back(new XAP_PrefsScheme(&prefs, ("scheme " + std::to_string(k)).c_str()));
        if (!prefs.addScheme(schemes.back()))
            return STATUS_FAILED;
    }
    for (long k = 0; k < 1000; k++)
    {
        const std::string name = "Scheme " + std::to_string(k % 2 == 0 ? count - 1 - k : count + k);
        schemes[static_cast<size_t>(k)]->setSchemeName(name.c_str());
        if (prefs.getScheme(name.c_str()) != schemes[static_cast<size_t>(k)])
            return STATUS_FAILED;
    }
    return 0;
}

// Saves the preferences the file's line describes next to it, over a file
// already there.
int savePrefs(const char* path)
{
    std::ifstream in(path);
    std::string shape;
    long count = 0;
    if (!(in >> shape >> count) || count < 0)
        return STATUS_FAILED;
    const std::string out = std::string(path) + ".saved";
    BenchPrefs prefs(out.c_str());
    XAP_PrefsScheme* mine = new XAP_PrefsScheme(&prefs, "mine");
    if (!prefs.addScheme(mine) || !prefs.setCurrentScheme("mine"))
        return STATUS_FAILED;
    if (shape == "value" || shape == "escaped")
    {
        // U+0416 is two bytes of UTF-8 and seven escaped.
        const std::string unit = shape == "value" ? "x" : "\xD0\x96";
        std::string value;
        value.reserve(static_cast<size_t>(count));
        while (value.size() + unit.size() <= static_cast<size_t>(count))
            value += unit;
        mine->setValue("Value", value.c_str());
    }
    else if (shape == "schemes")
    {
        for (long k = 0; k < count; k++)
        {
            XAP_PrefsScheme* scheme = new XAP_PrefsScheme(&prefs, ("scheme " + std::to_string(k)).c_str());
            for (int v = 0; v < 20; v++)
                scheme->setValue(("key" + std::to_string(v)).c_str(), ("value" + std::to_string(v)).c_str());
            if (!prefs.addScheme(scheme))
                return STATUS_FAILED;
        }
    }
    else if (shape == "keys")
    {
        for (long k = 0; k < count; k++)
            mine->setValue(("key" + std::to_string(k)).c_str(), "1");
    }
    else
        return STATUS_FAILED;
    std::ofstream(out) << "saved before\n";
    const int status = prefs.savePrefsFile() ? 0 : STATUS_FAILED;
    std::remove(out.c_str());
    return status;
}

// Reads a native file and writes it as RTF next to it.
int exportToRtf(const char* path)
{
    PD_Document doc;
    const int status = doc.readFromFile(path, FILETYPE_NATIVE);
    if (status != 0)
        return status;
    const std::string out = std::string(path) + ".rtf";
    const int saved = doc.saveAs(out.c_str(), FILETYPE_RTF);
    std::remove(out.c_str());
    return saved;
}

// Pastes the file's bytes, a piece at a time, each at the middle of a short
// RTF document as it grows.
int pasteEach(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string start = "{\\rtf1 First paragraph of the document.\\par Second, {\\b bold} and "
                        "plain.\\par Third paragraph.\\par}";
    PD_Document doc;
    if (doc.newDocument() != STATUS_OK)
        return STATUS_FAILED;
    IE_Imp_RTF rtf(&doc);
    PD_DocumentRange range = {&doc, 2, 2};
    int status = rtf.pasteFromBuffer(&range, reinterpret_cast<unsigned char*>(&start[0]),
                                     static_cast<unsigned int>(start.size()));
    for (size_t at = 0; status == STATUS_OK && at < bytes.size(); at += s_pastePiece.size())
    {
        DocPos end = 0;
        doc.getBounds(UT_TRUE, end);
        IE_Imp_Text text(&doc);
        PD_DocumentRange middle = {&doc, end / 2, end / 2};
        status = text.pasteFromBuffer(&middle, reinterpret_cast<unsigned char*>(&bytes[at]),
                                      static_cast<unsigned int>(s_pastePiece.size()));
    }
    return status;
}

// A digest of everything a walk hands out: the kind, formatting index and
// text of every fragment.
class DigestListener : public WalkListener
{
public:
    explicit DigestListener(PD_Document& doc) : m_doc(doc) {}
    UT_Boolean populate(FmtHandle, const PX_ChangeRecord* pcr) override
    {
        add(pcr->getType());
        add(pcr->getIndexAP());
        if (pcr->getType() == PX_ChangeRecord::CR_INSERT_SPAN)
        {
            const auto* pcrs = static_cast<const PX_ChangeRecord_Span*>(pcr);
            const UT_UCS2Char* p = m_doc.getPointer(pcrs->getBufIndex());
            for (unsigned int i = 0; i < pcrs->getLength(); i++)
                add(p[i]);
        }
        else if (pcr->getType() == PX_ChangeRecord::CR_INSERT_OBJECT)
            add(static_cast<const PX_ChangeRecord_Object*>(pcr)->getObjectType());
        return UT_TRUE;
    }
    UT_Boolean populateStrux(StruxHandle sdh, const PX_ChangeRecord* pcr, FmtHandle* psfh) override
    {
        add(isSectionMark(pcr) ? 1000003 : 1000033);
        add(pcr->getIndexAP());
        return WalkListener::populateStrux(sdh, pcr, psfh);
    }
    uint64_t digest = 1469598103934665603ull;

private:
    void add(uint64_t value) { digest = (digest ^ value) * 1099511628211ull; }
    PD_Document& m_doc;
};

uint64_t digestOf(PD_Document& doc)
{
    DigestListener listener(doc);
    doc.tellListener(&listener);
    return listener.digest;
}

// Reads the RTF document after the file's first line, makes as many random
// edits as that line says, then undoes them all and redoes them all; fails
// when either does not give back the document it should.
int editUndoRedo(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    long edits = 0;
    in >> edits;
    in.ignore(1);
    const std::string rtf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string rtfPath = std::string(path) + ".rtf";
    const int fd = open(rtfPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const bool written = fd >= 0 && write(fd, rtf.data(), rtf.size()) == ssize_t(rtf.size());
    if (fd >= 0)
        close(fd);
    PD_Document doc;
    const int status = written ? doc.readFromFile(rtfPath.c_str(), FILETYPE_RTF) : STATUS_FAILED;
    std::remove(rtfPath.c_str());
    if (status != STATUS_OK)
        return status;
    const uint64_t original = digestOf(doc);
    RandomEditor editor(doc, 164);
    for (long k = 0; k < edits; k++)
        editor.edit();
    editor.finish();
    const uint64_t edited = digestOf(doc);
    while (doc.canDo(UT_TRUE))
        if (!doc.undoCmd(1))
            return STATUS_FAILED;
    if (digestOf(doc) != original)
        return STATUS_FAILED;
    while (doc.canDo(UT_FALSE))
        if (!doc.redoCmd(1))
            return STATUS_FAILED;
    return digestOf(doc) == edited ? STATUS_OK : STATUS_FAILED;
}

// The child: reads one file and exits with 10 plus the place of the
// reader's status in s_statuses (10 plus the count for any other status).
int readFile(Reader reader, const char* path)
{
    int status = 0;
    if (reader == WORD_LIST)
    {
        XAP_Dictionary dict(path);
        status = dict.load() ? 0 : -1;
    }
    else if (reader == RTF_PASTE || reader == TEXT_PASTE)
        status = pasteFile(reader, path);
    else if (reader == PREFS)
        status = readPrefs(path);
    else if (reader == PREFS_RENAME)
        status = renamePrefsSchemes(path);
    else if (reader == PREFS_SAVE)
        status = savePrefs(path);
    else if (reader == NATIVE_TO_RTF)
        status = exportToRtf(path);
    else if (reader == RTF_GZIP_BACK || reader == TEXT_GZIP_BACK || reader == SECTION_SPLIT_BACK ||
             reader == WORD_NATIVE_BACK)
        status = writeAndReadBack(reader, path);
    else if (reader == PASTE_EACH)
        status = pasteEach(path);
    else if (reader == EDIT_UNDO_REDO)
        status = editUndoRedo(path);
    else
    {
        static const int s_types[] = {0, FILETYPE_UTF8, FILETYPE_RTF, FILETYPE_NATIVE,
                                      FILETYPE_NATIVE_GZIP};
        PD_Document doc;
        status = doc.readFromFile(path, s_types[reader]);
    }
    int place = 0;
    while (place < kStatusCount && s_statuses[place] != status)
        place++;
    return 10 + place;
}

struct Run
{
    bool crashed = false;
    int exitCode = 0;
    double seconds = 0;
    long peakKb = 0;
};

Run runChild(const char* self, Reader reader, const std::string& path)
{
    Run run;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0)
    {
        const std::string kind = std::to_string(static_cast<int>(reader));
        execl(self, self, "--read", kind.c_str(), path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int wstatus = 0;
    struct rusage usage;
    std::memset(&usage, 0, sizeof(usage));
    wait4(pid, &wstatus, 0, &usage);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakKb = usage.ru_maxrss;
    run.crashed = !WIFEXITED(wstatus);
    run.exitCode = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    return run;
}

std::string outcome(const Run& run)
{
    if (run.crashed)
        return "CRASHED";
    const int place = run.exitCode - 10;
    if (place == 0)
        return "read";
    if (place > 0 && place < kStatusCount)
        return "refused " + std::to_string(s_statuses[place]);
    return "exit " + std::to_string(run.exitCode);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--read") == 0)
        return readFile(static_cast<Reader>(std::atoi(argv[2])), argv[3]);

    std::string only;
    std::string scale = "both";
    std::string keep;
    for (int k = 1; k < argc; k++)
    {
        const std::string arg = argv[k];
        if (arg == "--only" && k + 1 < argc)
            only = argv[++k];
        else if (arg == "--scale" && k + 1 < argc)
            scale = argv[++k];
        else if (arg == "--keep" && k + 1 < argc)
            keep = argv[++k];
        else
        {
            std::fprintf(stderr, "usage: %s [--only NAME] [--scale small|large|both] [--keep DIR]\n",
                         argv[0]);
            return 2;
        }
    }

    const fs::path dir = keep.empty() ? fs::temp_directory_path() / ("bench_hostile_" + std::to_string(getpid()))
                                      : fs::path(keep);
    fs::create_directories(dir);
    const std::string self = fs::canonical("/proc/self/exe").string();

    std::printf("%-24s %-10s %12s %-15s %12s %9s %10s\n", "input", "reader", "count", "unit", "file bytes",
                "seconds", "peak MB");
    bool crashed = false;
    for (const Case& c : allCases())
    {
        if (!only.empty() && only != c.name)
            continue;
        for (int large = 0; large < 2; large++)
        {
            if ((scale == "small" && large) || (scale == "large" && !large))
                continue;
            const long count = large ? c.largeCount : c.smallCount ? c.smallCount : c.largeCount / 10;
            const fs::path path = dir / (std::string(c.name) + (large ? "-large" : "-small"));
            FILE* fp = std::fopen(path.c_str(), "wb");
            if (!fp)
            {
                std::fprintf(stderr, "cannot write %s\n", path.c_str());
                return 2;
            }
            c.make(fp, count);
            std::fclose(fp);
            const Run run = runChild(self.c_str(), c.reader, path.string());
            crashed = crashed || run.crashed;
            std::printf("%-24s %-10s %12ld %-15s %12ju %9.3f %10.1f  %s\n", c.name, s_readerNames[c.reader],
                        count, c.unit, static_cast<uintmax_t>(fs::file_size(path)), run.seconds,
                        run.peakKb / 1024.0, outcome(run).c_str());
            std::fflush(stdout);
            if (keep.empty())
                fs::remove(path);
        }
    }
    if (keep.empty())
        fs::remove_all(dir);
    return crashed ? 1 : 0;
}
