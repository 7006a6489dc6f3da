/*
 * Holds one document's fragment list together with its text and attribute store, change history
 * and style table, and answers the questions that layout, listeners and the editing steps ask of
 * it. Positions are mapped to a fragment and an offset through the fragment list, and marks are
 * found by searching back from a fragment. The block-level reads take a mark handle and walk
 * forward from it: getSpanAttrProp counts offsets from just after the mark, while getSpanPtr
 * counts the mark itself. Built-in styles are loaded only on the move from creating to loading,
 * and the end-of-document fragment is appended only on the move from loading to editing.
 */
#include "pt_PieceTable.h"

#include "pd_Document.h"
#include "pd_Style.h"
#include "pf_Frag.h"
#include "pf_Frag_FmtMark.h"
#include "pf_Frag_Object.h"
#include "pf_Frag_Strux.h"
#include "pf_Frag_Text.h"
#include "pp_AttrProp.h"
#include "px_ChangeRecord.h"
#include "ut_growbuf.h"

pt_PieceTable::pt_PieceTable(PD_Document* pDocument)
    : m_pts(PTSTATE_CREATE), m_hashStyles(11), m_loading_indexAP(0), m_pDocument(pDocument)
{
    // m_pts already holds the creating state, so this call fires no transition; it only passes the
    // state to the store.
    setPieceTableState(PTSTATE_CREATE);
}

pt_PieceTable::~pt_PieceTable()
{
    // The style table owns the styles through untyped pointers, so they are deleted by hand before
    // the members go.
    _destroyStyles();
    // The members go in reverse order: style table, fragments, history,
    // storage.
}

void pt_PieceTable::_destroyStyles()
{
    // Each style is deleted and its entry cleared, so the table keeps no pointer to freed memory.
    for (int i = m_hashStyles.getEntryCount() - 1; i >= 0; --i)
    {
        UT_HashEntry* pEntry = m_hashStyles.getNthEntry(i);
        delete static_cast<PD_Style*>(pEntry->pData);
        m_hashStyles.setEntry(pEntry, nullptr, nullptr);
    }
}

void pt_PieceTable::setPieceTableState(_PTState pts)
{
    // Both checks read the old state, so each transition's work runs once as the state passes
    // through. Any other change only stores the new state.
    if (m_pts == PTSTATE_CREATE && pts == PTSTATE_LOADING)
        _loadBuiltinStyles();
    if (m_pts == PTSTATE_LOADING && pts == PTSTATE_EDITING)
        m_fragments.appendFrag(new pf_Frag(this, pf_Frag::FRAG_ENDOFDOC, 0));
    m_pts = pts;
    m_varset.setPieceTableState(pts);
}

UT_Boolean pt_PieceTable::canDo(UT_Boolean bUndo) const
{
    return m_history.canDo(bUndo);
}

UT_Boolean pt_PieceTable::isDirty() const
{
    return m_history.isDirty();
}

void pt_PieceTable::setClean()
{
    m_history.setClean();
}

UT_Boolean pt_PieceTable::getAttrProp(APIndex indexAP, const PP_AttrProp** ppAP) const
{
    // On failure, *ppAP is left as the caller set it.
    const PP_AttrProp* pAP = m_varset.getAP(indexAP);
    if (!pAP)
        return UT_FALSE;
    *ppAP = pAP;
    return UT_TRUE;
}

const UT_UCS2Char* pt_PieceTable::getPointer(BufIndex bi) const
{
    return m_varset.getPointer(bi);
}

DocPos pt_PieceTable::getFragPosition(const pf_Frag* pfToFind) const
{
    // A fragment that is not in the list gives 0, the same as the first position.
    return m_fragments.isLinked(pfToFind) ? m_fragments.getPosition(pfToFind) : 0;
}

DocPos pt_PieceTable::getStruxPosition(StruxHandle sdh) const
{
    return getFragPosition(static_cast<const pf_Frag_Strux*>(sdh));
}

UT_Boolean pt_PieceTable::getBounds(UT_Boolean bEnd, DocPos& docPos) const
{
    docPos = bEnd ? m_fragments.getTotalLength()
                  : 2; // after the first section and block marks
    return UT_TRUE;
}

UT_Boolean pt_PieceTable::getFragFromPosition(DocPos docPos, pf_Frag** ppf,
                                              unsigned int* pFragOffset) const
{
    // Past the end, the last fragment, the offset counting from the total
    // length.
    DocPos start = 0;
    // start receives where the holding fragment begins, so a run starting at 10 asked for 13 gives
    // offset 3. With no fragment, the offset is 0, and the call still succeeds.
    pf_Frag* pf = m_fragments.findHolding(docPos, &start);
    *ppf = pf;
    if (pFragOffset)
        *pFragOffset = pf ? docPos - start : 0;
    return UT_TRUE;
}

UT_Boolean pt_PieceTable::getFragsFromPositions(DocPos dPos1, DocPos dPos2, pf_Frag** ppf1,
                                                unsigned int* pOffset1, pf_Frag** ppf2,
                                                unsigned int* pOffset2) const
{
    getFragFromPosition(dPos1, ppf1, pOffset1);
    if (!ppf2)
        return UT_TRUE;

    // The second position is found by walking on from the first rather than by a new search.
    // pOffset1 must then be non-null, and dPos2 must be no smaller than dPos1, since the distance
    // is unsigned.
    pf_Frag* pf = *ppf1;
    unsigned int offset = *pOffset1;
    unsigned int remaining = dPos2 - dPos1;
    // A loading document has no end marker: stop at the last fragment.
    while (pf && pf->getType() != pf_Frag::FRAG_ENDOFDOC && pf->getNext() &&
           offset + remaining >= pf->getLength())
    {
        // A position at the very end of a fragment moves to the next one at offset 0. For example,
        // offset 3 plus 2 more in a 5-long fragment gives 5 >= 5, so the walk takes the next
        // fragment with 0 left. Stopped at the end marker or the last fragment, pOffset2 can lie
        // past that fragment's length.
        remaining -= pf->getLength() - offset;
        offset = 0;
        pf = pf->getNext();
    }
    *ppf2 = pf;
    if (pOffset2)
        *pOffset2 = offset + remaining;
    return UT_TRUE;
}

UT_Boolean pt_PieceTable::_getStruxFromPosition(DocPos docPos, pf_Frag_Strux** ppfs) const
{
    // The last mark up to the first fragment that reaches docPos: the
    // position of a mark itself belongs to the mark before it.
    pf_Frag* pf = m_fragments.findReaching(docPos);
    *ppfs = pf ? m_fragments.findStruxBefore(pf, true) : nullptr;
    // Succeeds even when no mark is found; callers test *ppfs.
    return UT_TRUE;
}

UT_Boolean pt_PieceTable::_getStruxOfTypeFromPosition(DocPos dpos, _PTStruxType pts,
                                                      pf_Frag_Strux** ppfs) const
{
    pf_Frag* pf = m_fragments.findReaching(dpos);
    *ppfs = pf ? m_fragments.findStruxOfTypeBefore(pf, true, pts) : nullptr;
    // Unlike _getStruxFromPosition, reports UT_FALSE when no mark of that type is found.
    return *ppfs ? UT_TRUE : UT_FALSE;
}

UT_Boolean pt_PieceTable::_getStruxFromFrag(pf_Frag* pfStart, pf_Frag_Strux** ppfs) const
{
    *ppfs = m_fragments.isLinked(pfStart) ? m_fragments.findStruxBefore(pfStart, false) : nullptr;
    // UT_FALSE when pfStart is not in the list or no mark lies before it.
    return *ppfs ? UT_TRUE : UT_FALSE;
}

UT_Boolean pt_PieceTable::getStruxFromPosition(ListenerId listenerId, DocPos docPos,
                                               FmtHandle* psfh) const
{
    pf_Frag_Strux* pfs = nullptr;
    _getStruxFromPosition(docPos, &pfs);
    // The caller gets the mark's format handle for that listener, not the mark.
    if (!pfs)
        return UT_FALSE;
    *psfh = pfs->getFmtHandle(listenerId);
    return UT_TRUE;
}

UT_Boolean pt_PieceTable::getStruxOfTypeFromPosition(ListenerId listenerId, DocPos docPos,
                                                     _PTStruxType pts, FmtHandle* psfh) const
{
    pf_Frag_Strux* pfs = nullptr;
    if (!_getStruxOfTypeFromPosition(docPos, pts, &pfs))
        return UT_FALSE;
    *psfh = pfs->getFmtHandle(listenerId);
    return UT_TRUE;
}

unsigned int pt_PieceTable::_computeBlockOffset(pf_Frag_Strux* pfs, pf_Frag* pfTarget) const
{
    if (!m_fragments.isLinked(pfs))
        return 0;
    // Content starts after the mark's own length: a mark at 10 with length 1 gives 11, and a
    // target at 14 then lies at block offset 3. An unlinked mark gives 0.
    const DocPos contentStart = m_fragments.getPosition(pfs) + pfs->getLength();
    // A mark has length, so whatever follows it starts past its position.
    // A target that does not follow the mark gives the length of the rest
    // of the list.
    if (m_fragments.isLinked(pfTarget))
    {
        const DocPos targetPos = m_fragments.getPosition(pfTarget);
        if (targetPos >= contentStart && pfTarget != pfs)
            return targetPos - contentStart;
    }
    return m_fragments.getTotalLength() - contentStart;
}

UT_Boolean pt_PieceTable::_struxHasContent(pf_Frag_Strux* pfs) const
{
    pf_Frag* pfNext = pfs->getNext();
    // Only a text run directly after the mark counts; a format mark, an object or another mark
    // there gives UT_FALSE.
    return (pfNext && pfNext->getType() == pf_Frag::FRAG_TEXT) ? UT_TRUE : UT_FALSE;
}

UT_Boolean pt_PieceTable::_getSpanAttrPropHelper(pf_Frag* pf, const PP_AttrProp** ppAP) const
{
    *ppAP = nullptr;
    // *ppAP was cleared first, so on any failure, including an unknown attribute index, it is
    // null.
    switch (pf->getType())
    {
    case pf_Frag::FRAG_TEXT:
        return getAttrProp(static_cast<pf_Frag_Text*>(pf)->getIndexAP(), ppAP);
    case pf_Frag::FRAG_OBJECT:
        return getAttrProp(static_cast<pf_Frag_Object*>(pf)->getIndexAP(), ppAP);
    case pf_Frag::FRAG_FMTMARK:
        return getAttrProp(static_cast<pf_Frag_FmtMark*>(pf)->getIndexAP(), ppAP);
    default:
        return UT_FALSE;
    }
}

UT_Boolean pt_PieceTable::getSpanAttrProp(StruxHandle sdh, unsigned int offset,
                                          UT_Boolean bLeftSide, const PP_AttrProp** ppAP) const
{
    const pf_Frag_Strux* pfs = static_cast<const pf_Frag_Strux*>(sdh);
    unsigned int start = 0;
    // The walk does not stop at the next mark.
    for (pf_Frag* pf = pfs->getNext(); pf; pf = pf->getNext())
    {
        const unsigned int end = start + pf->getLength();
        if (offset <= end)
        {
            const bool bIsMark = pf->getType() == pf_Frag::FRAG_FMTMARK;
            bool bPick;
            // At a boundary, the side decides. With runs A over 0..3 and B over 3..5, offset 3 on
            // the left side picks A, unless a format mark follows A, which is picked instead. On
            // the right side, A is passed over, a format mark at 3 is skipped, and B is picked at
            // its start.
            if (offset == start)
                bPick = !bIsMark || bLeftSide;
            else if (offset < end)
                bPick = true;
            else
                bPick = bLeftSide &&
                        !(pf->getNext() && pf->getNext()->getType() == pf_Frag::FRAG_FMTMARK);
            if (bPick)
                return _getSpanAttrPropHelper(pf, ppAP);
        }
        start = end;
    }
    *ppAP = nullptr;
    return UT_FALSE;
}

UT_Boolean pt_PieceTable::getSpanPtr(StruxHandle sdh, unsigned int offset,
                                     const UT_UCS2Char** ppSpan, unsigned int* pLength) const
{
    *ppSpan = nullptr;
    *pLength = 0;
    const pf_Frag_Strux* pfs = static_cast<const pf_Frag_Strux*>(sdh);
    // Offsets here count the mark itself; offset 0 is the mark, not text.
    unsigned int start = pfs->getLength();
    // For a mark of length 1 followed by a 5-character run, offset 3 lies 2 into the run: the
    // pointer is to its third character, and 3 characters remain.
    if (offset < start)
        return UT_FALSE;
    for (pf_Frag* pf = pfs->getNext(); pf; pf = pf->getNext())
    {
        const unsigned int length = pf->getLength();
        // A format mark exactly at the offset is skipped, so that the run after it is read.
        if (offset == start && pf->getType() == pf_Frag::FRAG_FMTMARK)
            continue;
        if (offset < start + length)
        {
            if (pf->getType() != pf_Frag::FRAG_TEXT)
                return UT_FALSE;
            const pf_Frag_Text* pft = static_cast<const pf_Frag_Text*>(pf);
            const unsigned int inRun = offset - start;
            *ppSpan = m_varset.getPointer(m_varset.getBufIndex(pft->getBufIndex(), inRun));
            *pLength = length - inRun;
            return UT_TRUE;
        }
        if (offset == start)
            return UT_FALSE; // a zero-length fragment other than a mark
        start += length;
    }
    return UT_FALSE;
}

UT_Boolean pt_PieceTable::getBlockBuf(StruxHandle sdh, UT_GrowBuf* pgbCharWidths) const
{
    static const UT_UCS2Char space = 0x0020;
    const pf_Frag_Strux* pfs = static_cast<const pf_Frag_Strux*>(sdh);
    // The buffer is appended to, not cleared. The walk ends at the next mark or the end marker and
    // always returns UT_TRUE.
    for (pf_Frag* pf = pfs->getNext(); pf; pf = pf->getNext())
    {
        switch (pf->getType())
        {
        case pf_Frag::FRAG_TEXT:
        {
            const pf_Frag_Text* pft = static_cast<const pf_Frag_Text*>(pf);
            pgbCharWidths->append(m_varset.getPointer(pft->getBufIndex()), pft->getLength());
            break;
        }
        // Objects are filled with one space per unit of their length; format marks add nothing.
        case pf_Frag::FRAG_OBJECT:
            for (unsigned int i = 0; i < pf->getLength(); ++i)
                pgbCharWidths->append(&space, 1);
            break;
        case pf_Frag::FRAG_FMTMARK:
            break;
        default: // the next mark or the end marker
            return UT_TRUE;
        }
    }
    return UT_TRUE;
}

void pt_PieceTable::_unlinkFrag(pf_Frag* pf, pf_Frag** ppfEnd, unsigned int* pfragOffsetEnd)
{
    pf_Frag* pfPrev = pf->getPrev();
    pf_Frag* pfNext = pf->getNext();
    // By default, the walk goes on at the fragment after pf at offset 0. pf itself is unlinked but
    // not deleted.
    if (ppfEnd)
        *ppfEnd = pfNext;
    if (pfragOffsetEnd)
        *pfragOffsetEnd = 0;

    m_fragments.unlinkFrag(pf);

    // Removing pf may leave two text runs side by side. They are merged only when they share an
    // attribute index and their characters lie next to each other in the store.
    if (!pfPrev || !pfNext || pfPrev->getType() != pf_Frag::FRAG_TEXT ||
        pfNext->getType() != pf_Frag::FRAG_TEXT)
        return;
    pf_Frag_Text* pftPrev = static_cast<pf_Frag_Text*>(pfPrev);
    pf_Frag_Text* pftNext = static_cast<pf_Frag_Text*>(pfNext);
    if (pftPrev->getIndexAP() != pftNext->getIndexAP() ||
        !m_varset.isContiguous(pftPrev->getBufIndex(), pftPrev->getLength(),
                               pftNext->getBufIndex()))
        return;

    // The earlier run grows by the later one's length, and the later run is deleted. The walk then
    // goes on inside the merged run where the later one began: runs of 4 and 3 give one run of 7
    // and offset 4.
    const unsigned int oldLength = pftPrev->getLength();
    pftPrev->changeLength(oldLength + pftNext->getLength());
    m_fragments.unlinkFrag(pftNext);
    delete pftNext;
    if (ppfEnd)
        *ppfEnd = pftPrev;
    if (pfragOffsetEnd)
        *pfragOffsetEnd = oldLength;
}

UT_Boolean pt_PieceTable::_changePointWithNotify(DocPos dpos)
{
    // A point change has length 0. A record the history refuses is deleted, and the listeners are
    // told only when a document is attached.
    PX_ChangeRecord* pcr = new PX_ChangeRecord(PX_ChangeRecord::CR_CHANGE_POINT, dpos, 0);
    if (!m_history.addChangeRecord(pcr))
    {
        delete pcr;
        return UT_FALSE;
    }
    if (m_pDocument)
        m_pDocument->notifyListeners(nullptr, pcr);
    return UT_TRUE;
}
