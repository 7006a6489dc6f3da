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
} // namespace

UT_Boolean pt_PieceTable::_tellAndMaybeAddListener(PL_Listener* pListener,
                                                   ListenerId listenerId, UT_Boolean bAdd)
{
    DocPos sum = 0;
    unsigned int blockOffset = 0;
    FmtHandle sfh = nullptr;

    for (pf_Frag* pf = m_fragments.getFirst(); pf; pf = pf->getNext())
    {
        PX_ChangeRecord* pcr = nullptr;
        switch (pf->getType())
        {
        case pf_Frag::FRAG_TEXT:
            static_cast<pf_Frag_Text*>(pf)->createSpecialChangeRecord(&pcr, sum, blockOffset);
            if (!s_populate(pListener, sfh, pcr))
                return UT_FALSE;
            blockOffset += pf->getLength();
            break;

        case pf_Frag::FRAG_OBJECT:
            static_cast<pf_Frag_Object*>(pf)->createSpecialChangeRecord(&pcr, sum, blockOffset);
            if (!s_populate(pListener, sfh, pcr))
                return UT_FALSE;
            blockOffset += pf->getLength();
            break;

        case pf_Frag::FRAG_FMTMARK:
            static_cast<pf_Frag_FmtMark*>(pf)->createSpecialChangeRecord(&pcr, sum, blockOffset);
            if (!s_populate(pListener, sfh, pcr))
                return UT_FALSE;
            break;

        case pf_Frag::FRAG_STRUX:
        {
            pf_Frag_Strux* pfs = static_cast<pf_Frag_Strux*>(pf);
            pfs->createSpecialChangeRecord(&pcr, sum);
            if (!pcr)
                return UT_FALSE;
            sfh = nullptr;
            const UT_Boolean bResult =
                pListener->populateStrux(static_cast<StruxHandle>(pfs), pcr, &sfh);
            delete pcr;
            if (bAdd)
                pfs->setFmtHandle(listenerId, sfh);
            if (!bResult)
                return UT_FALSE;
            blockOffset = 0;
            break;
        }

        case pf_Frag::FRAG_ENDOFDOC:
            break;

        default:
            return UT_FALSE;
        }
        sum += pf->getLength();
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
    DocPos sum = posStart - fragOffset;
    // Block offsets count from the first fragment reached until the first
    // mark inside the range.
    unsigned int blockOffset = 0;
    FmtHandle sfh = nullptr;

    for (; pf; pf = pf->getNext())
    {
        PX_ChangeRecord* pcr = nullptr;
        switch (pf->getType())
        {
        case pf_Frag::FRAG_TEXT:
        {
            // Only the part inside the range, never beyond the run.
            const unsigned int length = pf->getLength();
            const unsigned int partStart = std::min(fragOffset, length);
            const unsigned int toEnd = posEnd > sum ? posEnd - sum : 0;
            const unsigned int partEnd = std::max(partStart, std::min(length, toEnd));
            static_cast<pf_Frag_Text*>(pf)->createSpecialChangeRecord(&pcr, sum, blockOffset,
                                                                      partStart, partEnd);
            if (!s_populate(pListener, sfh, pcr))
                return UT_FALSE;
            blockOffset += length;
            break;
        }

        case pf_Frag::FRAG_OBJECT:
            static_cast<pf_Frag_Object*>(pf)->createSpecialChangeRecord(&pcr, sum, blockOffset);
            if (!s_populate(pListener, sfh, pcr))
                return UT_FALSE;
            blockOffset += pf->getLength();
            break;

        case pf_Frag::FRAG_FMTMARK:
            static_cast<pf_Frag_FmtMark*>(pf)->createSpecialChangeRecord(&pcr, sum, blockOffset);
            if (!s_populate(pListener, sfh, pcr))
                return UT_FALSE;
            break;

        case pf_Frag::FRAG_STRUX:
        {
            pf_Frag_Strux* pfs = static_cast<pf_Frag_Strux*>(pf);
            pfs->createSpecialChangeRecord(&pcr, sum);
            if (!pcr)
                return UT_FALSE;
            sfh = nullptr;
            const UT_Boolean bResult =
                pListener->populateStrux(static_cast<StruxHandle>(pfs), pcr, &sfh);
            delete pcr;
            if (!bResult)
                return UT_FALSE;
            blockOffset = 0;
            break;
        }

        case pf_Frag::FRAG_ENDOFDOC:
            break;

        default:
            return UT_FALSE;
        }
        fragOffset = 0;
        sum += pf->getLength();
        if (sum >= posEnd)
            return UT_TRUE;
    }
    return UT_TRUE;
}
