// The document: loading and saving, listeners, data items, ignore list.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "pp_Property.h"
#include "recording_listener.h"
#include "ut_bytebuf.h"

namespace
{
// The process id in the name keeps runs in parallel processes from overwriting each other's files.
std::string tempPath(const char* name)
{
    return "/tmp/lekvano_test_document_" + std::to_string(getpid()) + "_" + name;
}

bool fileExists(const std::string& path)
{
    FILE* fp = fopen(path.c_str(), "rb");
    if (fp)
        fclose(fp);
    return fp != nullptr;
}

// Returns a new buffer holding s without its terminating zero; the caller deletes it.
UT_ByteBuf* bytes(const char* s)
{
    UT_ByteBuf* buf = new UT_ByteBuf();
    buf->append(reinterpret_cast<const unsigned char*>(s), static_cast<unsigned int>(strlen(s)));
    return buf;
}

std::string contents(const UT_ByteBuf* buf)
{
    // Uses the buffer's length instead of stopping at a zero byte, so every stored byte is
    // compared.
    return std::string(reinterpret_cast<const char*>(buf->getPointer(0)), buf->getLength());
}
} // namespace

TEST(Document, WithoutPieceTableEveryContentCallFails)
{
    // A default-constructed document has no piece table until newDocument() or readFromFile()
    // makes one, so each content call below returns false.
    PD_Document doc;
    EXPECT_EQ(doc.getLastType(), FILETYPE_NATIVE);
    EXPECT_EQ(doc.getFilename(), nullptr);
    EXPECT_EQ(doc.getFileName(), nullptr);

    RecordingListener l;
    ListenerId id = 77;
    DocPos pos = 0;
    PD_DocumentRange range{&doc, 0, 1};
    EXPECT_FALSE(doc.appendStrux(STRUX_SECTION, nullptr));
    EXPECT_FALSE(appendText(doc, "x"));
    EXPECT_FALSE(doc.appendFmt(static_cast<const char**>(nullptr)));
    EXPECT_FALSE(doc.appendObject(OBJECT_IMAGE, nullptr));
    EXPECT_FALSE(doc.tellListener(&l));
    EXPECT_FALSE(doc.tellListenerSubset(&l, &range));
    EXPECT_FALSE(doc.addListener(&l, &id));
    // A failed addListener leaves the caller's id as it was, which the preset 77 shows.
    EXPECT_EQ(id, 77u);
    EXPECT_FALSE(doc.getBounds(UT_TRUE, pos));
    EXPECT_FALSE(doc.getStyle("Normal", nullptr));
    EXPECT_FALSE(doc.enumStyles(0, nullptr, nullptr));
    EXPECT_EQ(doc.getPointer(0), nullptr);
    EXPECT_FALSE(doc.isDirty());
    EXPECT_FALSE(doc.canDo(UT_TRUE));
    // Undo and redo report success here even with no piece table.
    EXPECT_TRUE(doc.undoCmd(0));
    EXPECT_TRUE(doc.redoCmd(0));
    // With no attributes or style, the lookup still yields 14pt for font-size through the
    // document.
    EXPECT_EQ(PP_evalProperty("font-size", nullptr, nullptr, nullptr, &doc, UT_TRUE),
              std::string("14pt"));
}

TEST(Document, NewDocumentHasTwoMarksAndIsMadeOnce)
{
    PD_Document doc;
    ASSERT_EQ(doc.newDocument(), STATUS_OK);
    DocPos begin = 0, end = 0;
    ASSERT_TRUE(doc.getBounds(UT_FALSE, begin));
    ASSERT_TRUE(doc.getBounds(UT_TRUE, end));
    // A new document holds a section mark and a block mark, and both bounds read 2, so the empty
    // body starts right after them.
    EXPECT_EQ(begin, 2u);
    EXPECT_EQ(end, 2u);
    EXPECT_FALSE(doc.isDirty());
    EXPECT_FALSE(doc.canDo(UT_TRUE));
    EXPECT_EQ(doc.getFilename(), nullptr);

    RecordingListener l;
    ASSERT_TRUE(doc.tellListener(&l));
    ASSERT_EQ(l.records.size(), 2u);
    EXPECT_EQ(l.records[0].subtype, STRUX_SECTION);
    EXPECT_EQ(l.records[1].subtype, STRUX_BLOCK);

    // Once a piece table exists, a second newDocument() and any load are refused, and the refused
    // load leaves the end bound at 2.
    EXPECT_EQ(doc.newDocument(), STATUS_FAILED);
    EXPECT_EQ(doc.readFromFile("/nonexistent/x.doc", FILETYPE_MSWORD_97), STATUS_FAILED);
    ASSERT_TRUE(doc.getBounds(UT_TRUE, end));
    EXPECT_EQ(end, 2u);
}

TEST(Document, ReadFromFileRefusesEmptyPathsAndASecondLoad)
{
    PD_Document doc;
    // A null path and an empty path are both caught before any importer runs, and neither creates
    // a piece table.
    EXPECT_EQ(doc.readFromFile(nullptr, FILETYPE_MSWORD_97), STATUS_EMPTY_PATH);
    EXPECT_EQ(doc.readFromFile("", FILETYPE_MSWORD_97), STATUS_EMPTY_PATH);
    DocPos end = 0;
    EXPECT_FALSE(doc.getBounds(UT_TRUE, end)); // still no piece table

    // A file that cannot be read: the importer's failure comes back and the
    // decided type is recorded.
    const StatusCode status = doc.readFromFile("/nonexistent/x.doc", FILETYPE_MSWORD_97);
    // The importer's own error comes back, distinct from the STATUS_FAILED given to a refused
    // load.
    EXPECT_NE(status, STATUS_OK);
    EXPECT_NE(status, STATUS_FAILED);
    EXPECT_EQ(doc.getLastType(), FILETYPE_MSWORD_97);
    EXPECT_EQ(doc.getFilename(), nullptr);

    // The failed import still counts as this document's one load, so a retry is refused.
    EXPECT_EQ(doc.readFromFile("/nonexistent/x.doc", FILETYPE_MSWORD_97), STATUS_FAILED);
}

TEST(Document, LoadingAWordFileRecordsItsNameAndNeverSavesOverIt)
{
    const std::string path = std::string(LEKVANO_FIXTURES) + "/cyrillic.doc";
    PD_Document doc;
    ASSERT_EQ(doc.readFromFile(path.c_str(), FILETYPE_MSWORD_97), STATUS_OK);
    ASSERT_NE(doc.getFilename(), nullptr);
    EXPECT_EQ(path, doc.getFilename());
    EXPECT_EQ(doc.getLastType(), FILETYPE_MSWORD_97);
    EXPECT_FALSE(doc.isDirty());
    DocPos end = 0;
    ASSERT_TRUE(doc.getBounds(UT_TRUE, end));
    // More positions than the two marks take, so the import added content.
    EXPECT_GT(end, 2u);
    EXPECT_TRUE(doc.getStyle("Normal", nullptr));

    RecordingListener l;
    ASSERT_TRUE(doc.tellListener(&l));
    ASSERT_GE(l.records.size(), 3u);
    EXPECT_EQ(l.records[0].subtype, STRUX_SECTION);

    // A file loaded as a Word document is not written back by save(), and a second load is refused
    // without adding anything.
    EXPECT_EQ(doc.save(), STATUS_SAVE_REFUSED);
    EXPECT_EQ(doc.readFromFile(path.c_str(), FILETYPE_MSWORD_97), STATUS_FAILED);
    DocPos after = 0;
    ASSERT_TRUE(doc.getBounds(UT_TRUE, after));
    EXPECT_EQ(after, end); // the second load added nothing
}

TEST(Document, SaveAsRecordsTheNameAndSaveProtectsWordFiles)
{
    PD_Document doc;
    ASSERT_EQ(doc.newDocument(), STATUS_OK);
    EXPECT_EQ(doc.save(), STATUS_NO_FILENAME);
    EXPECT_EQ(doc.saveAs(nullptr, FILETYPE_RTF), STATUS_NO_FILENAME);

    const std::string rtf = tempPath("saved.rtf");
    // With FILETYPE_NONE and a .rtf name the type is settled as RTF, and the name is kept only
    // when the write succeeds.
    ASSERT_EQ(doc.saveAs(rtf.c_str(), FILETYPE_NONE), STATUS_OK);
    EXPECT_EQ(doc.getLastType(), FILETYPE_RTF);
    ASSERT_NE(doc.getFilename(), nullptr);
    EXPECT_EQ(rtf, doc.getFilename());
    EXPECT_TRUE(fileExists(rtf));

    // Unopenable output: the old name stays.
    EXPECT_EQ(doc.saveAs("/nonexistent-dir/x.rtf", FILETYPE_RTF), STATUS_WRITE_FAILED);
    EXPECT_EQ(rtf, doc.getFilename());

    remove(rtf.c_str());
    ASSERT_EQ(doc.save(), STATUS_OK);
    EXPECT_TRUE(fileExists(rtf));
    remove(rtf.c_str());

    // The suffix test is case-sensitive.
    const std::string lower = tempPath("report.doc");
    ASSERT_EQ(doc.saveAs(lower.c_str(), FILETYPE_RTF), STATUS_OK);
    remove(lower.c_str());
    // A name ending in lower-case .doc makes save() refuse and write nothing, even though saveAs()
    // wrote that file as RTF.
    EXPECT_EQ(doc.save(), STATUS_SAVE_REFUSED);
    EXPECT_FALSE(fileExists(lower));

    const std::string upper = tempPath("report.DOC");
    ASSERT_EQ(doc.saveAs(upper.c_str(), FILETYPE_RTF), STATUS_OK);
    remove(upper.c_str());
    // The upper-case suffix does not match the check, so save() writes the file.
    EXPECT_EQ(doc.save(), STATUS_OK);
    EXPECT_TRUE(fileExists(upper));
    remove(upper.c_str());
}

TEST(Document, ListenersRegisterWithHandlesAndReuseFreeSlots)
{
    LoadingDocument doc;
    ASSERT_TRUE(doc.appendStrux(STRUX_SECTION, nullptr));
    ASSERT_TRUE(doc.appendStrux(STRUX_BLOCK, nullptr));
    ASSERT_TRUE(appendText(doc, "abc"));
    // Content is appended and loading finished before any listener is added.
    doc.finishLoading();

    // Built with 0, third ends its walk after one record, as its count below shows.
    RecordingListener first, second, third(0);
    ListenerId id1 = 9, id2 = 9, id3 = 9;
    ASSERT_TRUE(doc.addListener(&first, &id1));
    ASSERT_TRUE(doc.addListener(&second, &id2));
    // Ids are slots counted from 0, and each new listener is walked over the content at once:
    // section, block and text give three records.
    EXPECT_EQ(id1, 0u);
    EXPECT_EQ(id2, 1u);
    EXPECT_EQ(first.records.size(), 3u);

    FmtHandle sfh = nullptr;
    // Position 3 lies inside the text, so the nearest strux is the block, and the returned handle
    // is the one second produced for it; asking for a section walks back to the section.
    ASSERT_TRUE(doc.getStruxFromPosition(id2, 3, &sfh));
    EXPECT_EQ(sfh, second.handleOf(1));
    ASSERT_TRUE(doc.getStruxOfTypeFromPosition(id2, 3, STRUX_SECTION, &sfh));
    EXPECT_EQ(sfh, second.handleOf(0));

    // A listener that stops its walk still registers, in the freed slot.
    ASSERT_TRUE(doc.removeListener(0));
    ASSERT_TRUE(doc.addListener(&third, &id3));
    // Removing slot 0 frees it for the next listener, while id 1 keeps its listener.
    EXPECT_EQ(id3, 0u);
    EXPECT_EQ(third.records.size(), 1u);
    ASSERT_TRUE(doc.getStruxFromPosition(id3, 0, &sfh));
    EXPECT_EQ(sfh, third.handleOf(0));

    first.records.clear();
    second.records.clear();
    third.records.clear();
    // The removed listener gets nothing; the other two get one call each, third's recorded as 'g'.
    EXPECT_TRUE(doc.signalListeners(5));
    ASSERT_EQ(third.records.size(), 1u);
    EXPECT_EQ(third.records[0].call, 'g');
    EXPECT_EQ(second.records.size(), 1u);
    EXPECT_TRUE(first.records.empty());
}

TEST(Document, NotificationsCarryEachListenersHandle)
{
    LoadingDocument doc;
    ASSERT_TRUE(doc.appendStrux(STRUX_SECTION, nullptr));
    ASSERT_TRUE(doc.appendStrux(STRUX_BLOCK, nullptr));
    ASSERT_TRUE(doc.appendStrux(STRUX_BLOCK, nullptr));
    doc.finishLoading();

    RecordingListener a, b;
    ListenerId ida = 0, idb = 0;
    ASSERT_TRUE(doc.addListener(&a, &ida));
    ASSERT_TRUE(doc.addListener(&b, &idb));
    a.records.clear();
    b.records.clear();

    pf_Frag_Strux* block = nullptr;
    pf_Frag_Strux* second = nullptr;
    ASSERT_TRUE(doc.pieceTable()->_getStruxFromPosition(2, &block));
    ASSERT_TRUE(doc.pieceTable()->_getStruxFromPosition(3, &second));
    ASSERT_NE(block, second);

    PX_ChangeRecord cr(PX_ChangeRecord::CR_CHANGE_POINT, 2, 0);
    // Each listener receives the handle it bound to block during its walk; a null strux passes a
    // null handle.
    EXPECT_TRUE(doc.notifyListeners(block, &cr));
    EXPECT_TRUE(doc.notifyListeners(nullptr, &cr));
    ASSERT_EQ(a.records.size(), 2u);
    EXPECT_EQ(a.records[0].call, 'c');
    EXPECT_EQ(a.records[0].handle, a.handleOf(1));
    EXPECT_EQ(b.records[0].handle, b.handleOf(1));
    EXPECT_EQ(a.records[1].handle, nullptr);

    // The insertion form lets each listener bind its handle to the new mark.
    EXPECT_TRUE(doc.notifyListeners(block, second, &cr));
    ASSERT_EQ(b.records.size(), 3u);
    EXPECT_EQ(b.records[2].call, 'i');
    EXPECT_EQ(b.records[2].mark, static_cast<StruxHandle>(second));
    EXPECT_EQ(second->getFmtHandle(ida), a.handleOf(3));
    EXPECT_EQ(second->getFmtHandle(idb), b.handleOf(3));
}

TEST(Document, ChangePointIsRecordedAndNotified)
{
    LoadingDocument doc;
    ASSERT_TRUE(doc.appendStrux(STRUX_SECTION, nullptr));
    ASSERT_TRUE(doc.appendStrux(STRUX_BLOCK, nullptr));
    doc.finishLoading();
    RecordingListener l;
    ListenerId id = 0;
    ASSERT_TRUE(doc.addListener(&l, &id));
    l.records.clear();

    EXPECT_FALSE(doc.isDirty());
    // The change point is sent to listeners without a strux handle and makes the document dirty
    // and undoable.
    ASSERT_TRUE(doc.pieceTable()->_changePointWithNotify(2));
    ASSERT_EQ(l.records.size(), 1u);
    EXPECT_EQ(l.records[0].type, PX_ChangeRecord::CR_CHANGE_POINT);
    EXPECT_EQ(l.records[0].pos, 2u);
    EXPECT_EQ(l.records[0].handle, nullptr);
    EXPECT_TRUE(doc.isDirty());
    EXPECT_TRUE(doc.canDo(UT_TRUE));
    doc._setClean();
    EXPECT_FALSE(doc.isDirty());
}

TEST(Document, DataItemsRefuseCaseVariantsWithoutTrace)
{
    PD_Document doc;
    UT_ByteBuf* png = bytes("png bytes");
    void* handle = nullptr;
    // On success the document takes the malloc'd token and copies the bytes, so the caller still
    // deletes png.
    ASSERT_TRUE(doc.createDataItem("image0", UT_FALSE, png, strdup("image/png"), &handle));
    const char* name = nullptr;
    const UT_ByteBuf* stored = nullptr;
    void* token = nullptr;
    ASSERT_TRUE(doc.getDataItemData(handle, &name, &stored, &token));
    EXPECT_STREQ(name, "image0");
    EXPECT_EQ(contents(stored), "png bytes");
    EXPECT_NE(stored, png); // the document's own copy
    EXPECT_STREQ(static_cast<const char*>(token), "image/png");

    // Refused names: the caller keeps its token.
    for (const char* refused : {"image0", "Image0", "IMAGE0"})
    {
        // Names equal to a stored one apart from case are refused, and the refused token stays
        // with the caller, who frees it.
        char* mine = strdup("image/svg-xml");
        EXPECT_FALSE(doc.createDataItem(refused, UT_FALSE, png, mine, nullptr)) << refused;
        free(mine);
    }
    // Lookup by name is exact, so the case variant is not found.
    EXPECT_FALSE(doc.getDataItemDataByName("Image0", nullptr, nullptr, nullptr));
    EXPECT_TRUE(doc.getDataItemDataByName("image0", &stored, &token, &handle));
    EXPECT_EQ(contents(stored), "png bytes");
    // Enumeration counts from 0; the index past the single item fails.
    EXPECT_TRUE(doc.enumDataItems(0, nullptr, &name, nullptr, nullptr));
    EXPECT_FALSE(doc.enumDataItems(1, nullptr, &name, nullptr, nullptr));

    // Base64 text is decoded; replacing a token leaves the old one to us.
    UT_ByteBuf* encoded = bytes("YWJj");
    // With the base64 flag set, the text is decoded before it is stored.
    ASSERT_TRUE(doc.createDataItem("b64", UT_TRUE, encoded, strdup("image/png"), &handle));
    ASSERT_TRUE(doc.getDataItemData(handle, nullptr, &stored, &token));
    EXPECT_EQ(contents(stored), "abc");
    // The old token is not freed by setDataItemToken(), so the test frees it through the pointer
    // read earlier.
    ASSERT_TRUE(doc.setDataItemToken(handle, strdup("image/svg-xml")));
    free(token);
    ASSERT_TRUE(doc.getDataItemDataByName("b64", nullptr, &token, nullptr));
    EXPECT_STREQ(static_cast<const char*>(token), "image/svg-xml");
    delete encoded;
    delete png;
}

TEST(Document, DataItemsEnumerateAlphabetically)
{
    PD_Document doc;
    UT_ByteBuf* data = bytes("x");
    // Items added out of order come back sorted by name; each keeps its own copy, so the shared
    // buffer can be deleted.
    for (const char* n : {"b", "A", "c"})
        ASSERT_TRUE(doc.createDataItem(n, UT_FALSE, data, strdup(n), nullptr));
    delete data;

    const char* expected[] = {"A", "b", "c"};
    for (unsigned int k = 0; k < 3; ++k)
    {
        const char* name = nullptr;
        void* token = nullptr;
        void* handle = nullptr;
        ASSERT_TRUE(doc.enumDataItems(k, &handle, &name, nullptr, &token));
        EXPECT_STREQ(name, expected[k]);
        EXPECT_STREQ(static_cast<const char*>(token), expected[k]);
        const char* byHandle = nullptr;
        ASSERT_TRUE(doc.getDataItemData(handle, &byHandle, nullptr, nullptr));
        EXPECT_STREQ(byHandle, expected[k]);
    }
    EXPECT_FALSE(doc.enumDataItems(3, nullptr, nullptr, nullptr, nullptr));
}

TEST(Document, IgnoreList)
{
    PD_Document doc;
    auto add = [&](const std::u16string& w) {
        return doc.appendIgnore(reinterpret_cast<const UT_UCS2Char*>(w.data()),
                                static_cast<unsigned int>(w.size()));
    };
    auto known = [&](const std::u16string& w) {
        return doc.isIgnore(reinterpret_cast<const UT_UCS2Char*>(w.data()),
                            static_cast<unsigned int>(w.size()));
    };

    EXPECT_TRUE(add(u"word"));
    // Duplicates and case variants are refused, and a refused variant is not stored, so it is not
    // known afterwards.
    EXPECT_FALSE(add(u"word"));
    EXPECT_FALSE(add(u"Word")); // a case variant leaves no trace
    EXPECT_FALSE(known(u"Word"));
    // The right single quotation mark is stored as an ASCII apostrophe, so the ASCII spelling is
    // already known and reads back from the list.
    EXPECT_TRUE(add(u"don\u2019t"));
    EXPECT_TRUE(known(u"don't"));
    EXPECT_FALSE(add(u"don't"));

    // Words around the length where the key once had a fixed buffer.
    for (size_t length : {144u, 145u, 146u, 400u})
    {
        // Each length gets its own letter, 'a' plus length mod 7: 144, 145, 146 and 400 give e, f,
        // g and b, so every word is new.
        const std::u16string w(length, u'a' + static_cast<char16_t>(length % 7));
        EXPECT_TRUE(add(w)) << length;
        EXPECT_TRUE(known(w)) << length;
    }

    // Enumeration follows insertion order: word, don't, then the four long words at indexes 2 to
    // 5.
    const UT_UCS2Char* w = nullptr;
    ASSERT_TRUE(doc.enumIgnores(0, &w));
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(w)), u"word");
    ASSERT_TRUE(doc.enumIgnores(1, &w));
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(w)), u"don't");
    // Index 6 lies past the six words, so the call fails and sets the output to null.
    EXPECT_TRUE(doc.enumIgnores(5, &w));
    EXPECT_FALSE(doc.enumIgnores(6, &w));
    EXPECT_EQ(w, nullptr);

    // After clearing, nothing is known, so the case variant refused earlier is now accepted.
    EXPECT_TRUE(doc.clearIgnores());
    EXPECT_FALSE(doc.enumIgnores(0, &w));
    EXPECT_FALSE(known(u"word"));
    EXPECT_TRUE(add(u"Word"));
}

TEST(Document, UnrefDestroysAtZero)
{
    PD_Document* doc = new PD_Document();
    ASSERT_EQ(doc->newDocument(), STATUS_OK);
    UT_ByteBuf* data = bytes("x");
    ASSERT_TRUE(doc->createDataItem("image0", UT_FALSE, data, strdup("image/png"), nullptr));
    delete data;
    // The document starts with one reference; after ref(), the second unref() brings the count to
    // zero and destroys it with its data item, so no delete follows.
    doc->ref();
    doc->unref();
    doc->unref(); // the leak checker of the sanitizer build sees the rest
}
