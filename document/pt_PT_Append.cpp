// Load-time appends and the walks that hand a document to a listener.

#include <algorithm>

#include "pf_Frag.h"
#include "pf_Frag_FmtMark.h"
#include "pf_Frag_Object.h"
#include "pf_Frag_Strux.h"
#include "pf_Frag_Text.h"
#include "pl_Listener.h"
#include "pt_PieceTable.h"
#include "px_ChangeRecord.h"

UT_Boolean pt_PieceTable::appendStrux(_PTStruxType pts, const char** attributes)
{
    if (pts != STRUX_SECTION && pts != STRUX_BLOCK)
        return UT_FALSE;
    APIndex indexAP = 0;
    if (!m_varset.storeAP(attributes, &indexAP))
        return UT_FALSE;

    // The current inline formatting stays: it carries into the new block.
    pf_Frag_Strux* pfs;
    if (pts == STRUX_SECTION)
        pfs = new pf_Frag_Strux_Section(this, indexAP);
    else
        pfs = new pf_Frag_Strux_Block(this, indexAP);
    m_fragments.appendFrag(pfs);
    return UT_TRUE;
}

UT_Boolean pt_PieceTable::appendFmt(const char** attributes)
{
    APIndex indexAP = 0;
    if (!m_varset.storeAP(attributes, &indexAP))
        return UT_FALSE;
    m_loading_indexAP = indexAP;
    return UT_TRUE;
}

UT_Boolean pt_PieceTable::appendFmt(const UT_Vector* pVecAttributes)
{
    APIndex indexAP = 0;
    if (!m_varset.storeAP(pVecAttributes, &indexAP))
        return UT_FALSE;
    m_loading_indexAP = indexAP;
    return UT_TRUE;
}

UT_Boolean pt_PieceTable::reserveText(unsigned int length)
{
    return m_varset.reserveBuf(length);
}

UT_Boolean pt_PieceTable::appendSpan(const UT_UCS2Char* p, unsigned int length)
{
    // An empty run would occupy no position; there is nothing to add.
    if (length == 0)
        return UT_TRUE;
    // Text belongs in a block: a document must start with its marks.
    pf_Frag* pfLast = m_fragments.getLast();
    if (!pfLast)
        return UT_FALSE;

    BufIndex bi = 0;
    if (!m_varset.appendBuf(p, length, &bi))
        return UT_FALSE;

    if (pfLast->getType() == pf_Frag::FRAG_TEXT)
    {
        pf_Frag_Text* pft = static_cast<pf_Frag_Text*>(pfLast);
        if (pft->getIndexAP() == m_loading_indexAP &&
            m_varset.isContiguous(pft->getBufIndex(), pft->getLength(), bi))
        {
            pft->changeLength(pft->getLength() + length);
            return UT_TRUE;
        }
    }
    m_fragments.appendFrag(new pf_Frag_Text(this, bi, length, m_loading_indexAP));
    return UT_TRUE;
}

UT_Boolean pt_PieceTable::appendObject(_PTObjectType pto, const char** attributes)
{
    if (pto != OBJECT_IMAGE && pto != OBJECT_FIELD)
        return UT_FALSE;
    APIndex indexAP = 0;
    if (!m_varset.storeAP(attributes, &indexAP))
        return UT_FALSE;
    m_fragments.appendFrag(new pf_Frag_Object(this, pto, indexAP));
    return UT_TRUE;
}

UT_Boolean pt_PieceTable::tellListener(PL_Listener* pListener)
{
    return _tellAndMaybeAddListener(pListener, 0, UT_FALSE);
}

UT_Boolean pt_PieceTable::addListener(PL_Listener* pListener, ListenerId listenerId)
{
    return _tellAndMaybeAddListener(pListener, listenerId, UT_TRUE);
}

namespace
{
// Hands one record to the listener and deletes it before the answer is
// looked at: the listener must not keep it.
UT_Boolean s_populate(PL_Listener* pListener, FmtHandle sfh, PX_ChangeRecord* pcr)
{
    if (!pcr)
        return UT_FALSE;
    const UT_Boolean bResult = pListener->populate(sfh, pcr);
    delete pcr;
    return bResult;
}

// What a walk carries from one fragment to the next.
struct ListenerWalk
{
    PL_Listener* pListener;
    ListenerId listenerId;
    UT_Boolean bAdd; // keep the format handles the listener gives the marks
    DocPos sum = 0;
    unsigned int blockOffset = 0;
    FmtHandle sfh = nullptr;
};

UT_Boolean s_tellStrux(ListenerWalk& walk, pf_Frag_Strux* pfs)
{
    const PX_ChangeRecord_Strux record = pfs->struxRecord(walk.sum);
    walk.sfh = nullptr;
    const UT_Boolean bResult =
        walk.pListener->populateStrux(static_cast<StruxHandle>(pfs), &record, &walk.sfh);
    // The handle is kept even when the listener refuses the mark.
    if (walk.bAdd)
        pfs->setFmtHandle(walk.listenerId, walk.sfh);
    if (!bResult)
        return UT_FALSE;
    walk.blockOffset = 0;
    return UT_TRUE;
}

// Tells the listener about one fragment; of a text run only the part from
// partStart to partEnd, while the block offset still moves past the whole run.
UT_Boolean s_tellFrag(ListenerWalk& walk, pf_Frag* pf, unsigned int partStart,
                      unsigned int partEnd)
{
    PX_ChangeRecord* pcr = nullptr;
    switch (pf->getType())
    {
    case pf_Frag::FRAG_TEXT:
    {
        // Runs are most of a document: their records need no allocation.
        const PX_ChangeRecord_Span record = static_cast<pf_Frag_Text*>(pf)->spanRecord(
            walk.sum, walk.blockOffset, partStart, partEnd);
        walk.blockOffset += pf->getLength();
        return walk.pListener->populate(walk.sfh, &record);
    }
    case pf_Frag::FRAG_OBJECT:
        static_cast<pf_Frag_Object*>(pf)->createSpecialChangeRecord(&pcr, walk.sum,
                                                                    walk.blockOffset);
        walk.blockOffset += pf->getLength();
        return s_populate(walk.pListener, walk.sfh, pcr);
    case pf_Frag::FRAG_FMTMARK:
        static_cast<pf_Frag_FmtMark*>(pf)->createSpecialChangeRecord(&pcr, walk.sum,
                                                                     walk.blockOffset);
        return s_populate(walk.pListener, walk.sfh, pcr);
    case pf_Frag::FRAG_STRUX:
        return s_tellStrux(walk, static_cast<pf_Frag_Strux*>(pf));
    case pf_Frag::FRAG_ENDOFDOC:
        return UT_TRUE;
    default:
        return UT_FALSE;
    }
}
} // namespace

UT_Boolean pt_PieceTable::_tellAndMaybeAddListener(PL_Listener* pListener,
                                                   ListenerId listenerId, UT_Boolean bAdd)
{
    ListenerWalk walk{pListener, listenerId, bAdd};
    for (pf_Frag* pf = m_fragments.getFirst(); pf; pf = pf->getNext())
    {
        if (!s_tellFrag(walk, pf, 0, pf->getLength()))
            return UT_FALSE;
        walk.sum += pf->getLength();
    }
    return UT_TRUE;
}

UT_Boolean pt_PieceTable::tellListenerSubset(PL_Listener* pListener,
                                             PD_DocumentRange* pDocRange)
{
    const DocPos posStart = pDocRange->m_pos1;
    const DocPos posEnd = pDocRange->m_pos2;

    pf_Frag* pf = nullptr;
    unsigned int fragOffset = 0;
    getFragFromPosition(posStart, &pf, &fragOffset);
    // Block offsets count from the first fragment reached until the first
    // mark inside the range.
    ListenerWalk walk{pListener, 0, UT_FALSE};
    walk.sum = posStart - fragOffset;

    for (; pf; pf = pf->getNext())
    {
        // Only the part inside the range, never beyond the run.
        const unsigned int length = pf->getLength();
        const unsigned int partStart = std::min(fragOffset, length);
        const unsigned int toEnd = posEnd > walk.sum ? posEnd - walk.sum : 0;
        const unsigned int partEnd = std::max(partStart, std::min(length, toEnd));
        if (!s_tellFrag(walk, pf, partStart, partEnd))
            return UT_FALSE;
        fragOffset = 0;
        walk.sum += length;
        if (walk.sum >= posEnd)
            return UT_TRUE;
    }
    return UT_TRUE;
}
