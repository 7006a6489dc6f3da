// Test helpers: a listener that records what a walk hands it, and a
// document whose piece table the tests can load step by step.
#ifndef LEKVANO_TESTS_RECORDING_LISTENER_H
#define LEKVANO_TESTS_RECORDING_LISTENER_H

#include <cstdint>
#include <string>
#include <vector>

#include "pd_Document.h"
#include "pf_Frag_Strux.h"
#include "pl_Listener.h"
#include "pt_PieceTable.h"
#include "px_CR_FmtMark.h"
#include "px_CR_Glob.h"
#include "px_CR_Object.h"
#include "px_CR_Span.h"
#include "px_CR_Strux.h"

#include "../common/loading_doc.h"

// One entry per listener call. Every entry starts from a value-initialised record, so any field a
// given call does not fill stays zero, and tests can compare whole records against expected ones.
struct WalkRecord
{
    int call; // 'p' populate, 's' populateStrux, 'c' change, 'i' insertStrux, 'g' signal
    int type;
    DocPos pos;
    APIndex indexAP;
    unsigned int length;
    unsigned int blockOffset;
    BufIndex bufIndex;
    int subtype; // mark or object kind
    FmtHandle handle;
    // The structure handle the walk passed: the mark itself for populateStrux, the new mark for
    // insertStrux; zero for every other call.
    StruxHandle mark;
};

// Appends one WalkRecord to records for each call, in call order. Only populate and populateStrux
// can answer UT_FALSE, at the chosen call; change, insertStrux and signal always answer UT_TRUE.
class RecordingListener : public PL_Listener
{
public:
    // stopAt: the number of the call (from 0) answered with UT_FALSE; -1 never.
    explicit RecordingListener(int stopAt = -1) : m_stopAt(stopAt) {}

    // Spans keep their length, block offset and buffer index. An object counts as length 1 and
    // keeps its kind in subtype. A format mark keeps only its block offset, and any other record
    // type only the common fields.
    UT_Boolean populate(FmtHandle sfh, const PX_ChangeRecord* pcr) override
    {
        WalkRecord r = base('p', pcr);
        r.handle = sfh;
        switch (pcr->getType())
        {
        case PX_ChangeRecord::CR_INSERT_SPAN:
        {
            auto* p = static_cast<const PX_ChangeRecord_Span*>(pcr);
            r.length = p->getLength();
            r.blockOffset = p->getBlockOffset();
            r.bufIndex = p->getBufIndex();
            break;
        }
        case PX_ChangeRecord::CR_INSERT_OBJECT:
        {
            auto* p = static_cast<const PX_ChangeRecord_Object*>(pcr);
            r.length = 1;
            r.blockOffset = p->getBlockOffset();
            r.subtype = p->getObjectType();
            break;
        }
        case PX_ChangeRecord::CR_INSERT_FMTMARK:
            r.blockOffset = static_cast<const PX_ChangeRecord_FmtMark*>(pcr)->getBlockOffset();
            break;
        default:
            break;
        }
        return answer(r);
    }

    UT_Boolean populateStrux(StruxHandle sdh, const PX_ChangeRecord* pcr,
                             FmtHandle* psfh) override
    {
        WalkRecord r = base('s', pcr);
        r.mark = sdh;
        r.subtype = static_cast<const PX_ChangeRecord_Strux*>(pcr)->getStruxType();
        // Each mark gets a distinct handle.
        r.handle = nextHandle();
        *psfh = r.handle;
        return answer(r);
    }

    // Text records keep their length, block offset and buffer index, group
    // markers their flags (in subtype), mark records their kind.
    UT_Boolean change(FmtHandle sfh, const PX_ChangeRecord* pcr) override
    {
        WalkRecord r = base('c', pcr);
        r.handle = sfh;
        switch (pcr->getType())
        {
        case PX_ChangeRecord::CR_INSERT_SPAN:
        case PX_ChangeRecord::CR_DELETE_SPAN:
        {
            auto* p = static_cast<const PX_ChangeRecord_Span*>(pcr);
            r.length = p->getLength();
            r.blockOffset = p->getBlockOffset();
            r.bufIndex = p->getBufIndex();
            break;
        }
        case PX_ChangeRecord::CR_CHANGE_SPAN:
        {
            auto* p = static_cast<const PX_ChangeRecord_SpanChange*>(pcr);
            r.length = p->getLength();
            r.blockOffset = p->getBlockOffset();
            r.bufIndex = p->getBufIndex();
            break;
        }
        case PX_ChangeRecord::CR_INSERT_STRUX:
        case PX_ChangeRecord::CR_DELETE_STRUX:
            r.subtype = static_cast<const PX_ChangeRecord_Strux*>(pcr)->getStruxType();
            break;
        case PX_ChangeRecord::CR_GLOB:
            r.subtype = static_cast<const PX_ChangeRecord_Glob*>(pcr)->getFlags();
            break;
        default:
            break;
        }
        records.push_back(r);
        return UT_TRUE;
    }

    UT_Boolean insertStrux(FmtHandle sfh, const PX_ChangeRecord* pcr, StruxHandle sdhNew,
                           ListenerId lid, BindHandlesCallback pfnBind) override
    {
        WalkRecord r = base('i', pcr);
        r.handle = sfh;
        r.mark = sdhNew;
        records.push_back(r);
        // Recorded before binding, and bound with the next handle from the same counter that
        // populateStrux uses, so new marks continue the numbering.
        pfnBind(sdhNew, lid, nextHandle());
        return UT_TRUE;
    }

    UT_Boolean signal(unsigned int iSignal) override
    {
        WalkRecord r{};
        r.call = 'g';
        r.type = static_cast<int>(iSignal);
        records.push_back(r);
        return UT_TRUE;
    }

    // The n-th handle this listener gives out (marks and bound new marks).
    FmtHandle handleOf(size_t n) const { return reinterpret_cast<FmtHandle>(0x1000 + 16 * n); }

    std::vector<WalkRecord> records;

private:
    // Post-increments, so m_given is always the number of handles given out so far.
    FmtHandle nextHandle() { return handleOf(m_given++); }

    // Fills only what every change record has: type, position and attribute index.
    WalkRecord base(int call, const PX_ChangeRecord* pcr) const
    {
        WalkRecord r{};
        r.call = call;
        r.type = pcr->getType();
        r.pos = pcr->getPosition();
        r.indexAP = pcr->getIndexAP();
        return r;
    }

    UT_Boolean answer(const WalkRecord& r)
    {
        // records.size() is taken before the push and counts every recorded call, signals and
        // changes included. With stopAt 2, the third recorded call is refused if it comes through
        // populate or populateStrux; it is still recorded. If that place falls on another kind of
        // call, no call is ever refused.
        const bool stop = static_cast<int>(records.size()) == m_stopAt;
        records.push_back(r);
        return stop ? UT_FALSE : UT_TRUE;
    }

    // -1 never equals a size, so the default listener never stops a walk.
    int m_stopAt;
    size_t m_given = 0;
};

// A document the tests fill by appends while its piece table is loading.

inline std::u16string u(const char* s)
{
    std::u16string out;
    // Widens each byte to one 16-bit unit without decoding. ASCII keeps its value, and bytes above
    // 0x7f become U+0080 to U+00FF.
    for (; *s; ++s)
        out.push_back(static_cast<unsigned char>(*s));
    return out;
}

inline UT_Boolean appendText(PD_Document& doc, const char* s)
{
    const std::u16string text = u(s);
    // The length passed is in 16-bit units and excludes any terminator.
    return doc.appendSpan(reinterpret_cast<const UT_UCS2Char*>(text.data()),
                          static_cast<unsigned int>(text.size()));
}

inline std::string textAt(const PD_Document& doc, BufIndex bi, unsigned int length)
{
    std::string out;
    const UT_UCS2Char* p = doc.getPointer(bi);
    // Narrows each unit to char by truncation, the reverse of u for bytes. A null pointer from the
    // document gives an empty string instead of a read.
    for (unsigned int i = 0; p && i < length; ++i)
        out.push_back(static_cast<char>(p[i]));
    return out;
}

#endif
