// Test helper: a plain reference model of an editable document, for the
// model-based test and the editing fuzz target.
//
// The model is one flat array of units: a character, an object or a
// structure mark per document position, plus the zero-length formatting
// marks, each with its formatting written out.  Its operations follow the
// document's editing rules on that array, with no runs, no storage and no
// history, so a fault in how the document keeps its fragments shows as a
// difference between the two.  Values are compared ignoring case, as the
// document does when it shares equal formatting.
#ifndef LEKVANO_TESTS_COMMON_EDIT_MODEL_H
#define LEKVANO_TESTS_COMMON_EDIT_MODEL_H

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "pd_Document.h"
#include "pp_AttrProp.h"
#include "px_CR_Object.h"
#include "px_CR_Span.h"
#include "px_CR_Strux.h"
#include "ut_string.h"
#include "walk_listener.h"

namespace edit_model
{

inline bool sameIgnoringCase(const std::string& a, const std::string& b)
{
    return UT_stricmp(a.c_str(), b.c_str()) == 0;
}

typedef std::map<std::string, std::string> Table;

inline bool sameTable(const Table& a, const Table& b)
{
    if (a.size() != b.size())
        return false;
    // Both maps are sorted by name and their sizes already match, so walking them in step pairs
    // equal names; names must match exactly, values only ignoring case.
    for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib)
        if (ia->first != ib->first || !sameIgnoringCase(ia->second, ib->second))
            return false;
    return true;
}

struct Fmt
{
    Table attrs;
    Table props;
    bool operator==(const Fmt& o) const
    {
        return sameTable(attrs, o.attrs) && sameTable(props, o.props);
    }
    bool operator!=(const Fmt& o) const { return !(*this == o); }
    bool empty() const { return attrs.empty() && props.empty(); }
    // Each pair ends with a comma and a bar divides attributes from properties: attrs
    // {style=Normal} with no props give "style=Normal,|".
    std::string text() const
    {
        std::string out;
        for (const auto& a : attrs)
            out += a.first + "=" + a.second + ",";
        out += "|";
        for (const auto& p : props)
            out += p.first + "=" + p.second + ",";
        return out;
    }
};

// A null set gives empty formatting, and a null value is kept as an empty string.
inline Fmt fmtOf(const PP_AttrProp* pAP)
{
    Fmt f;
    const char* name = nullptr;
    const char* value = nullptr;
    for (int n = 0; pAP && pAP->getNthAttribute(n, name, value); ++n)
        f.attrs[name] = value ? value : "";
    for (int n = 0; pAP && pAP->getNthProperty(n, name, value); ++n)
        f.props[name] = value ? value : "";
    return f;
}

enum Kind
{
    SECTION,
    BLOCK,
    TEXT,
    IMAGE,
    FIELD,
    MARK
};

struct Unit
{
    Kind kind;
    UT_UCS2Char ch; // TEXT only
    Fmt fmt;
    bool operator==(const Unit& o) const
    {
        // Units of other kinds are built with ch 0, so comparing ch as well never separates them.
        return kind == o.kind && ch == o.ch && fmt == o.fmt;
    }
    std::string text() const
    {
        // Indexed by Kind, so this list must keep the enum's order.
        static const char* const names[] = {"section", "block", "text", "image", "field", "mark"};
        std::string out = names[kind];
        if (kind == TEXT)
            out += " " + std::to_string(ch);
        return out + " " + fmt.text();
    }
};

// The units of a document, read by a walk.
class UnitReader : public WalkListener
{
public:
    explicit UnitReader(PD_Document& doc) : m_doc(doc) {}

    UT_Boolean populate(FmtHandle, const PX_ChangeRecord* pcr) override
    {
        // The set is looked up once for the whole record; a missing set flags the read as failed
        // and yields empty formatting.
        const Fmt fmt = formatOf(pcr->getIndexAP());
        switch (pcr->getType())
        {
        case PX_ChangeRecord::CR_INSERT_SPAN:
        {
            auto* pcrs = static_cast<const PX_ChangeRecord_Span*>(pcr);
            const UT_UCS2Char* p = m_doc.getPointer(pcrs->getBufIndex());
            // A span with no characters, or whose buffer cannot be found, flags the read as
            // failed; when the buffer is missing none of its characters are listed.
            if (!p || pcrs->getLength() == 0)
                ok = false;
            for (unsigned int i = 0; p && i < pcrs->getLength(); ++i)
                units.push_back({TEXT, p[i], fmt});
            break;
        }
        case PX_ChangeRecord::CR_INSERT_OBJECT:
            units.push_back({static_cast<const PX_ChangeRecord_Object*>(pcr)->getObjectType() ==
                                     OBJECT_IMAGE
                                 ? IMAGE
                                 : FIELD,
                             0, fmt});
            break;
        case PX_ChangeRecord::CR_INSERT_FMTMARK:
            units.push_back({MARK, 0, fmt});
            break;
        // Any other record kind flags the read as failed, yet returning UT_TRUE keeps the walk
        // going so the rest is still listed.
        default:
            ok = false;
            break;
        }
        return UT_TRUE;
    }
    UT_Boolean populateStrux(StruxHandle sdh, const PX_ChangeRecord* pcr,
                             FmtHandle* psfh) override
    {
        const bool section = isSectionMark(pcr);
        units.push_back({section ? SECTION : BLOCK, 0, formatOf(pcr->getIndexAP())});
        return WalkListener::populateStrux(sdh, pcr, psfh);
    }

    std::vector<Unit> units;
    bool ok = true; // every record was one a walk may hand out, with its set

private:
    Fmt formatOf(APIndex indexAP)
    {
        const PP_AttrProp* pAP = nullptr;
        if (!m_doc.getAttrProp(indexAP, &pAP))
            ok = false;
        return fmtOf(pAP);
    }

    PD_Document& m_doc;
};

inline bool readUnits(PD_Document& doc, std::vector<Unit>& units)
{
    UnitReader reader(doc);
    // The units are copied out even when the read fails, so a test can still print them; success
    // needs both the walk and the reader's flag.
    const bool walked = doc.tellListener(&reader) == UT_TRUE;
    units = reader.units;
    return walked && reader.ok;
}

// The first difference between two listings, or "" when they are equal.
inline std::string firstDifference(const std::vector<Unit>& expected,
                                   const std::vector<Unit>& actual)
{
    // Runs to the longer listing's length, so one that stops early shows "nothing" on its side at
    // the first missing unit.
    for (size_t i = 0; i < expected.size() || i < actual.size(); ++i)
    {
        if (i < expected.size() && i < actual.size() && expected[i] == actual[i])
            continue;
        return "unit " + std::to_string(i) + ": expected " +
               (i < expected.size() ? expected[i].text() : "nothing") + ", got " +
               (i < actual.size() ? actual[i].text() : "nothing");
    }
    return "";
}

// The units that a native file of a document of these units reads back
// to: formatting marks are not kept in the format, and content that follows
// a section mark directly comes back inside a paragraph of its own without
// formatting.
inline std::vector<Unit> asReadFromNative(const std::vector<Unit>& units)
{
    std::vector<Unit> out;
    bool afterSection = false;
    // Example: section, mark, text "a" reads back as section, empty block, "a"; the mark is
    // skipped before afterSection is updated, so it does not hide that the text follows the
    // section.
    for (const Unit& x : units)
    {
        if (x.kind == MARK)
            continue;
        if (afterSection && x.kind != BLOCK && x.kind != SECTION)
            out.push_back({BLOCK, 0, Fmt()});
        afterSection = x.kind == SECTION;
        out.push_back(x);
    }
    return out;
}

// A name/value list as the editing calls take it.
struct Pairs
{
    std::vector<std::string> items;
    std::vector<const char*> ptrs;
    // Null for an empty list; otherwise pointers into items ended by two nulls, which last only
    // while items is unchanged and array is not called again.
    const char** array()
    {
        if (items.empty())
            return nullptr;
        ptrs.clear();
        for (const std::string& s : items)
            ptrs.push_back(s.c_str());
        ptrs.push_back(nullptr);
        ptrs.push_back(nullptr);
        return ptrs.data();
    }
};

// The formatting change of a mode, with lower-case names as the lists use.
inline Fmt merge(_PTChangeFmt mode, const Fmt& old, const Pairs& attrs, const Pairs& props)
{
    auto present = [](const Table& t, const Pairs& l) {
        // Every name/value pair of l must be in t with a value equal ignoring case; a trailing
        // name without a value is ignored.
        for (size_t i = 0; i + 1 < l.items.size(); i += 2)
        {
            auto it = t.find(l.items[i]);
            if (it == t.end() || !sameIgnoringCase(it->second, l.items[i + 1]))
                return false;
        }
        return true;
    };
    auto apply = [](Table& t, const Pairs& l) {
        for (size_t i = 0; i + 1 < l.items.size(); i += 2)
            t[l.items[i]] = l.items[i + 1];
    };
    Fmt f = old;
    switch (mode)
    {
    case CHANGEFMT_ADD:
        apply(f.attrs, attrs);
        apply(f.props, props);
        break;
    // Removal uses only the names, every even item; their values are not compared.
    case CHANGEFMT_REMOVE:
        for (size_t i = 0; i < attrs.items.size(); i += 2)
            f.attrs.erase(attrs.items[i]);
        for (size_t i = 0; i < props.items.size(); i += 2)
            f.props.erase(props.items[i]);
        break;
    // A style already present leaves the set as it was only when it has no properties; otherwise
    // the attributes are added and the properties replaced outright. Example: old props
    // {font-weight=bold} with attrs {style=Heading} and no props gives style=Heading and no
    // properties.
    case CHANGEFMT_ADDSTYLE:
        if (old.props.empty() && present(old.attrs, attrs) && present(old.props, props))
            return old;
        apply(f.attrs, attrs);
        f.props.clear();
        apply(f.props, props);
        break;
    }
    // Equal ignoring the case of values: the document keeps the old set.
    return f == old ? old : f;
}

class Model
{
public:
    explicit Model(std::vector<Unit> start) : u(std::move(start)) {}

    DocPos end() const
    {
        DocPos n = 0;
        for (const Unit& x : u)
            n += x.kind != MARK;
        return n;
    }

    // New text takes, in order: a formatting mark right before it, which is used up; the text
    // right before it; else chooseAt. Example: block then mark {bold}, inserting "ab" at 1:
    // indexAt gives 2, the mark is erased, and both characters go in at 1 with {bold}.
    void insertSpan(DocPos p, const std::vector<UT_UCS2Char>& text)
    {
        size_t i = indexAt(p);
        Fmt a;
        if (i > 0 && u[i - 1].kind == MARK)
        {
            a = u[i - 1].fmt;
            u.erase(u.begin() + static_cast<long>(i - 1));
            --i;
        }
        else if (i > 0 && u[i - 1].kind == TEXT)
            a = u[i - 1].fmt;
        else
            a = chooseAt(i);
        for (size_t k = 0; k < text.size(); ++k)
            u.insert(u.begin() + static_cast<long>(i + k), Unit{TEXT, text[k], a});
    }

    // indexAt skips formatting marks, so a mark right before p stays in front of the object, which
    // takes only the formatting given.
    void insertObject(DocPos p, Kind kind, const Fmt& fmt)
    {
        u.insert(u.begin() + static_cast<long>(indexAt(p)), Unit{kind, 0, fmt});
    }

    // The new mark copies the formatting of the structure mark holding p when that is of the same
    // kind, and is otherwise empty; a new block also carries the formatting of the unit right
    // before it, if text, a field or a mark, into a mark placed after itself.
    void insertStrux(DocPos p, Kind kind)
    {
        const size_t i = indexAt(p);
        const Unit* c = struxHolding(p);
        const Fmt a = (c && c->kind == kind) ? c->fmt : Fmt();
        Fmt carried;
        bool found = false;
        if (kind == BLOCK)
        {
            // The loop stops after its first step, so only the unit directly before i is looked
            // at. Example: section, block {align}, "a" {bold}, with a block inserted at 3, gives
            // section, block {align}, "a", block {align}, mark {bold}.
            for (size_t j = i; j-- > 0;)
            {
                if (u[j].kind == TEXT || u[j].kind == MARK || u[j].kind == FIELD)
                {
                    carried = u[j].fmt;
                    found = true;
                }
                break;
            }
        }
        u.insert(u.begin() + static_cast<long>(i), Unit{kind, 0, a});
        if (found)
            u.insert(u.begin() + static_cast<long>(i + 1), Unit{MARK, 0, carried});
    }

    // Deletes positions s to e under the document's structure rules, returning false only when a
    // paragraph join is refused. The range is adjusted first, formatting marks in it are dropped,
    // units are erased while refused structure marks are stepped over, a pending join is made, and
    // a paragraph left empty keeps the deleted text's formatting in a mark.
    bool deleteSpan(DocPos s, DocPos e)
    {
        if (s == e)
            return true;
        long join = -1;
        const Unit* c = struxHolding(s);
        // When the last structure mark before s is a section, the range starts one position
        // earlier.
        if (c->kind == SECTION)
            --s;
        else
        {
            const size_t i1 = indexAt(s);
            // Deleting only a section mark also takes the block mark right after it.
            if (i1 < u.size() && u[i1].kind == SECTION && s + 1 == e)
            {
                if (i1 + 1 < u.size() && u[i1 + 1].kind == BLOCK)
                    ++e;
            }
            else
            {
                // A range from just after one block mark to just after another in the same
                // section: the later mark is kept out of the range, and the earlier mark, left
                // with nothing after it, is removed afterwards.
                const long b1 = prevNonMark(i1);
                const long b2 = prevNonMark(indexAt(e));
                if (b1 >= 0 && b2 >= 0 && u[b1].kind == BLOCK && u[b2].kind == BLOCK &&
                    sectionHolding(s - 1) == sectionHolding(e - 1))
                {
                    --e;
                    join = b1;
                }
            }
        }

        const size_t i1 = indexAt(s);
        // The formatting of text at s, taken before anything is erased, is what an emptied
        // paragraph keeps.
        const Fmt before = (i1 < u.size() && u[i1].kind == TEXT) ? u[i1].fmt : Fmt();
        // Formatting marks inside the range and at its end go first.
        DocPos pos = s + 1;
        // pos counts the positions walked; marks up to and including those right before position e
        // are erased, while those before s stay.
        for (size_t j = i1 + 1; j < u.size() && pos <= e;)
        {
            if (u[j].kind == MARK)
                u.erase(u.begin() + static_cast<long>(j));
            else
            {
                ++pos;
                ++j;
            }
        }
        size_t i = i1;
        // A structure mark that mayUnlink refuses stays and is stepped over, yet still uses up one
        // position of the range.
        for (DocPos remaining = e - s; remaining > 0 && i < u.size();)
        {
            if (u[i].kind == MARK)
            {
                ++i;
                continue;
            }
            if ((u[i].kind == SECTION || u[i].kind == BLOCK) && !mayUnlink(i))
                ++i;
            else
                u.erase(u.begin() + static_cast<long>(i));
            --remaining;
        }
        bool result = true;
        if (join >= 0)
        {
            const size_t b = static_cast<size_t>(join);
            // Marks left between the two block marks go before the earlier mark is unlinked; a
            // refused unlink makes the result false.
            while (b + 1 < u.size() && u[b + 1].kind == MARK)
                u.erase(u.begin() + static_cast<long>(b + 1));
            if (mayUnlink(b))
                u.erase(u.begin() + static_cast<long>(b));
            else
                result = false;
        }

        // A paragraph left empty keeps the formatting in a mark.
        if (s > 0 && !before.empty())
        {
            const size_t at = indexAt(s);
            const size_t prev = indexAt(s - 1);
            const bool boundaryBefore = u[prev].kind == SECTION || u[prev].kind == BLOCK;
            const bool boundaryAt =
                at == u.size() || u[at].kind == SECTION || u[at].kind == BLOCK;
            // Example: block, "a" {bold}, deleting 1 to 2 leaves only the block; position 0 is a
            // block and position 1 the end, so a mark {bold} is added after it. An existing mark
            // there takes the formatting as an addition instead.
            if (boundaryBefore && boundaryAt)
            {
                Pairs attrs, props;
                for (const auto& a : before.attrs)
                    attrs.items.insert(attrs.items.end(), {a.first, a.second});
                for (const auto& p : before.props)
                    props.items.insert(props.items.end(), {p.first, p.second});
                if (at > 0 && u[at - 1].kind == MARK)
                    u[at - 1].fmt = merge(CHANGEFMT_ADD, u[at - 1].fmt, attrs, props);
                else
                    u.insert(u.begin() + static_cast<long>(at), Unit{MARK, 0, before});
            }
        }
        return result;
    }

    void changeSpanFmt(_PTChangeFmt mode, DocPos s, DocPos e, const Pairs& attrs,
                       const Pairs& props)
    {
        size_t i = indexAt(s);
        // With an empty range the change goes into the mark right before s, or into a new mark
        // when it alters what new text would take there: block, "a" {}, adding bold at 2 appends a
        // mark {bold}.
        if (s == e)
        {
            if (i > 0 && u[i - 1].kind == MARK)
            {
                u[i - 1].fmt = merge(mode, u[i - 1].fmt, attrs, props);
                return;
            }
            const Fmt old = (i > 0 && u[i - 1].kind == TEXT) ? u[i - 1].fmt : chooseAt(i);
            const Fmt changed = merge(mode, old, attrs, props);
            if (changed != old)
                u.insert(u.begin() + static_cast<long>(i), Unit{MARK, 0, changed});
            return;
        }
        // Every unit but structure marks is changed, marks inside the range included; marks do not
        // use up positions.
        for (DocPos remaining = e - s; remaining > 0 && i < u.size(); ++i)
        {
            if (u[i].kind != SECTION && u[i].kind != BLOCK)
                u[i].fmt = merge(mode, u[i].fmt, attrs, props);
            remaining -= u[i].kind != MARK;
        }
    }

    void changeStruxFmt(_PTChangeFmt mode, DocPos s, DocPos e, const Pairs& attrs,
                        const Pairs& props, Kind kind)
    {
        // Each end is mapped to the nearest structure mark of the kind at or before it; with none,
        // nothing changes.
        const long first = struxOfKindHolding(s, kind);
        const long last = struxOfKindHolding(e, kind);
        if (first < 0 || last < 0)
            return;
        if (mode != CHANGEFMT_ADDSTYLE)
        {
            for (long k = first; k <= last; ++k)
                if (u[k].kind == kind)
                    u[k].fmt = merge(mode, u[k].fmt, attrs, props);
            return;
        }
        // Applying a style also applies an empty style to the content of every paragraph touched,
        // clearing its properties unless it has none; the walk ends at the first structure mark
        // after the last one's content.
        const Pairs none;
        bool pastLast = false;
        for (size_t k = static_cast<size_t>(first); k < u.size(); ++k)
        {
            if (u[k].kind == SECTION || u[k].kind == BLOCK)
            {
                if (pastLast)
                    return;
                if (u[k].kind == kind)
                    u[k].fmt = merge(CHANGEFMT_ADDSTYLE, u[k].fmt, attrs, props);
                pastLast = static_cast<long>(k) == last;
            }
            else
                u[k].fmt = merge(CHANGEFMT_ADDSTYLE, u[k].fmt, none, none);
        }
    }

    // The first position inside each structure mark's content.
    std::vector<DocPos> contentStarts() const
    {
        // Example: section, block, "a" gives 1 and 2.
        std::vector<DocPos> starts;
        DocPos n = 0;
        for (const Unit& x : u)
        {
            if (x.kind == MARK)
                continue;
            ++n;
            if (x.kind == SECTION || x.kind == BLOCK)
                starts.push_back(n);
        }
        return starts;
    }

    std::vector<Unit> u;

private:
    // The unit that holds position p (formatting marks never do); the
    // array's size at the end of the document.
    size_t indexAt(DocPos p) const
    {
        DocPos n = 0;
        for (size_t k = 0; k < u.size(); ++k)
        {
            if (u[k].kind == MARK)
                continue;
            if (n == p)
                return k;
            ++n;
        }
        return u.size();
    }

    // The index of the last unit before i that is not a formatting mark, or -1.
    long prevNonMark(size_t i) const
    {
        for (size_t k = i; k-- > 0;)
            if (u[k].kind != MARK)
                return static_cast<long>(k);
        return -1;
    }

    // The last structure mark before position p (p itself for p 0).
    const Unit* struxHolding(DocPos p) const
    {
        const long k = struxIndexHolding(p);
        return k < 0 ? nullptr : &u[static_cast<size_t>(k)];
    }
    // The scan stops once p positions are counted, so only structure marks at positions 0 to p-1
    // are seen; for p 0 the first unit alone is checked. -1 when none is found.
    long struxIndexHolding(DocPos p) const
    {
        long found = -1;
        DocPos n = 0;
        for (size_t k = 0; k < u.size(); ++k)
        {
            if (u[k].kind == SECTION || u[k].kind == BLOCK)
                found = static_cast<long>(k);
            n += u[k].kind != MARK;
            if (n >= p)
                break;
        }
        return found;
    }
    // Walks back from that mark to the nearest one of the given kind; -1 when there is none.
    long struxOfKindHolding(DocPos p, Kind kind) const
    {
        for (long k = struxIndexHolding(p); k >= 0; --k)
            if (u[static_cast<size_t>(k)].kind == kind)
                return k;
        return -1;
    }
    long sectionHolding(DocPos p) const { return struxOfKindHolding(p, SECTION); }

    // The rules under which a deletion may remove a structure mark.
    bool mayUnlink(size_t i) const
    {
        // The first structure mark is never removed. A section goes only after a block; a block
        // goes after a block, or after a section unless text follows it directly.
        long prev = -1;
        for (size_t k = i; k-- > 0;)
            if (u[k].kind == SECTION || u[k].kind == BLOCK)
            {
                prev = static_cast<long>(k);
                break;
            }
        if (prev < 0)
            return false;
        if (u[i].kind == SECTION)
            return u[static_cast<size_t>(prev)].kind == BLOCK;
        if (u[static_cast<size_t>(prev)].kind == BLOCK)
            return true;
        return !(i + 1 < u.size() && u[i + 1].kind == TEXT);
    }

    // The formatting new text takes at unit i when nothing right before it
    // is text or a formatting mark: looked for behind images.
    Fmt chooseAt(size_t i) const
    {
        // Images are passed over; a structure mark met first gives the formatting of text at i,
        // else empty; any other unit gives its own; nothing before i gives empty formatting.
        for (size_t k = i; k-- > 0;)
        {
            switch (u[k].kind)
            {
            case IMAGE:
                continue;
            case SECTION:
            case BLOCK:
                return (i < u.size() && u[i].kind == TEXT) ? u[i].fmt : Fmt();
            default:
                return u[k].fmt;
            }
        }
        return Fmt();
    }
};

} // namespace edit_model

#endif
