// Formatting marks: zero-length fragments that hold the formatting text
// typed at their place will take.

#include "pd_Document.h"
#include "pf_Frag.h"
#include "pf_Frag_FmtMark.h"
#include "pf_Frag_Object.h"
#include "pf_Frag_Strux.h"
#include "pf_Frag_Text.h"
#include "pp_AttrProp.h"
#include "pt_PieceTable.h"
#include "px_CR_FmtMark.h"

// Adds no history record and sends no notice; the ...WithNotify callers build and record the
// change themselves.
void pt_PieceTable::_insertFmtMark(pf_Frag* pf, unsigned int fragOffset, pf_Frag_FmtMark* pffm)
{
    _insertFragAt(pf, fragOffset, pffm);
}

// Gives the text to be typed at dpos its own formatting. It reuses a mark already at dpos, or
// merges the change into the formatting found there and inserts a new mark with the result. A
// change that merges to the same index inserts nothing.
UT_Boolean pt_PieceTable::_insertFmtMarkFragWithNotify(_PTChangeFmt ptc, DocPos dpos,
                                                       const char** attributes,
                                                       const char** properties)
{
    pf_Frag* pf = nullptr;
    unsigned int fragOffset = 0;
    getFragFromPosition(dpos, &pf, &fragOffset);
    if (!pf)
        return UT_FALSE;
    // At the start of a fragment whose predecessor is a mark, dpos is already that mark's place.
    if (fragOffset == 0 && pf->getPrev() && pf->getPrev()->getType() == pf_Frag::FRAG_FMTMARK)
    {
        // One mark at a place: change the one that is there.
        pf_Frag_Strux* pfsContainer = nullptr;
        _getStruxFromPosition(dpos, &pfsContainer);
        pf_Frag* pfEnd = nullptr;
        unsigned int offsetEnd = 0;
        return _fmtChangeFmtMarkWithNotify(ptc, static_cast<pf_Frag_FmtMark*>(pf->getPrev()),
                                           dpos, attributes, properties, pfsContainer, &pfEnd,
                                           &offsetEnd);
    }
    // At the start of a fragment that follows a run, the point is moved to the end of that run.
    // _chooseIndexAP then judges the point as the end of the text before it rather than the start
    // of pf.
    if (fragOffset == 0 && pf->getPrev() && pf->getPrev()->getType() == pf_Frag::FRAG_TEXT)
    {
        pf = pf->getPrev();
        fragOffset = pf->getLength();
    }

    const APIndex indexOldAP = _chooseIndexAP(pf, fragOffset);
    APIndex indexNewAP = 0;
    if (!m_varset.mergeAP(ptc, indexOldAP, attributes, properties, &indexNewAP))
        return UT_FALSE;
    // No mark and no history record when the merge leaves the formatting as it is. changeSpanFmt
    // compares the newest undo record to see whether anything was recorded.
    if (indexNewAP == indexOldAP)
        return UT_TRUE;

    pf_Frag_Strux* pfs = nullptr;
    _getStruxFromFrag(pf, &pfs);
    // The fragment's offset in its block plus the offset inside it: pf starting 5 into its block
    // with fragOffset 3 gives 8; with no containing block the offset inside pf alone is used.
    const unsigned int blockOffset = (pfs ? _computeBlockOffset(pfs, pf) : 0) + fragOffset;
    _insertFmtMark(pf, fragOffset, new pf_Frag_FmtMark(this, indexNewAP));
    PX_ChangeRecord_FmtMark* pcr = new PX_ChangeRecord_FmtMark(
        PX_ChangeRecord::CR_INSERT_FMTMARK, dpos, indexNewAP, blockOffset);
    // The result of _recordChange is not passed on; the call reports success once the mark is in.
    _recordChange(pcr, pfs);
    return UT_TRUE;
}

// Each pair goes through its own call, properties first and attributes after. Every result is
// ignored, so UT_TRUE comes back even when a merge fails.
UT_Boolean pt_PieceTable::_insertFmtMarkFragWithNotify(_PTChangeFmt ptc, DocPos dpos,
                                                       PP_AttrProp* p_AttrProp)
{
    // One entry at a time: the first makes the mark, the others change it.
    const char* szName = nullptr;
    const char* szValue = nullptr;
    for (int k = 0; p_AttrProp->getNthProperty(k, szName, szValue); ++k)
    {
        // Each call gets a null-terminated name/value list holding just this one pair.
        const char* properties[] = {szName, szValue, nullptr};
        _insertFmtMarkFragWithNotify(ptc, dpos, nullptr, properties);
    }
    for (int k = 0; p_AttrProp->getNthAttribute(k, szName, szValue); ++k)
    {
        const char* attributes[] = {szName, szValue, nullptr};
        _insertFmtMarkFragWithNotify(ptc, dpos, attributes, nullptr);
    }
    return UT_TRUE;
}

// No merge: the mark gets indexAP as given and sits directly after the block mark, so its block
// offset is 0.
UT_Boolean pt_PieceTable::_insertFmtMarkAfterBlockWithNotify(pf_Frag_Strux* pfsBlock,
                                                             DocPos dpos, APIndex indexAP)
{
    m_fragments.insertFrag(pfsBlock, new pf_Frag_FmtMark(this, indexAP));
    PX_ChangeRecord_FmtMark* pcr =
        new PX_ChangeRecord_FmtMark(PX_ChangeRecord::CR_INSERT_FMTMARK, dpos, indexAP, 0);
    return _recordChange(pcr, pfsBlock);
}

// The unlink reports in ppfEnd and pfragOffsetEnd the point that follows the mark; pffm is freed
// afterwards and must not be used again.
void pt_PieceTable::_deleteFmtMark(pf_Frag_FmtMark* pffm, pf_Frag** ppfEnd,
                                   unsigned int* pfragOffsetEnd)
{
    _unlinkFrag(pffm, ppfEnd, pfragOffsetEnd);
    delete pffm;
}

UT_Boolean pt_PieceTable::_deleteFmtMarkWithNotify(DocPos dpos, pf_Frag_FmtMark* pffm,
                                                   pf_Frag_Strux* pfs, pf_Frag** ppfEnd,
                                                   unsigned int* pfragOffsetEnd)
{
    // The offset and the record are taken while the mark is still linked, since the delete below
    // frees it.
    const unsigned int blockOffset = _blockOffsetOf(pffm);
    PX_ChangeRecord_FmtMark* pcr = new PX_ChangeRecord_FmtMark(
        PX_ChangeRecord::CR_DELETE_FMTMARK, dpos, pffm->getIndexAP(), blockOffset);
    _deleteFmtMark(pffm, ppfEnd, pfragOffsetEnd);
    return _recordChange(pcr, pfs);
}

// Changes only the index; records nothing.
void pt_PieceTable::_fmtChangeFmtMark(pf_Frag_FmtMark* pffm, APIndex indexNewAP)
{
    pffm->setIndexAP(indexNewAP);
}

// Merging, comparing and recording are left to _fmtChangeFragWithNotify. The lambda builds the
// change record only once the old and new indexes are known. The next point is set only on
// success.
UT_Boolean pt_PieceTable::_fmtChangeFmtMarkWithNotify(_PTChangeFmt ptc, pf_Frag_FmtMark* pffm,
                                                      DocPos dpos, const char** attributes,
                                                      const char** properties,
                                                      pf_Frag_Strux* pfs, pf_Frag** ppfEnd,
                                                      unsigned int* pfragOffsetEnd)
{
    if (!_fmtChangeFragWithNotify(ptc, pffm, attributes, properties, pfs,
                                  [&](APIndex indexOldAP, APIndex indexNewAP) {
                                      return new PX_ChangeRecord_FmtMarkChange(
                                          PX_ChangeRecord::CR_CHANGE_FMTMARK, dpos, indexOldAP,
                                          indexNewAP, _blockOffsetOf(pffm));
                                  }))
        return UT_FALSE;
    *ppfEnd = pffm->getNext();
    *pfragOffsetEnd = 0;
    return UT_TRUE;
}

// Finds the formatting a new block's mark should carry by scanning backward from the split point.
// Text, a mark or a field gives its index; any other object, a structure mark or the list's start
// gives UT_FALSE with 0.
UT_Boolean pt_PieceTable::_computeFmtMarkForNewBlock(pf_Frag_Strux* /*pfsNewBlock*/,
                                                     pf_Frag* pf, unsigned int fragOffset,
                                                     APIndex* pFmtMarkAP) const
{
    *pFmtMarkAP = 0;
    // Inside a fragment, or on a zero-length one, the scan starts at pf. At offset 0 of a fragment
    // with length it starts one back: a run of 4 at offset 0 contributes nothing before the point.
    pf_Frag* pfStart = (fragOffset != 0 || pf->getLength() == 0) ? pf : pf->getPrev();
    for (pf_Frag* pfScan = pfStart; pfScan; pfScan = pfScan->getPrev())
    {
        switch (pfScan->getType())
        {
        case pf_Frag::FRAG_TEXT:
            *pFmtMarkAP = static_cast<pf_Frag_Text*>(pfScan)->getIndexAP();
            return UT_TRUE;
        case pf_Frag::FRAG_FMTMARK:
            *pFmtMarkAP = static_cast<pf_Frag_FmtMark*>(pfScan)->getIndexAP();
            return UT_TRUE;
        case pf_Frag::FRAG_OBJECT:
        {
            const pf_Frag_Object* pfo = static_cast<pf_Frag_Object*>(pfScan);
            if (pfo->getObjectType() != OBJECT_FIELD)
                return UT_FALSE;
            *pFmtMarkAP = pfo->getIndexAP();
            return UT_TRUE;
        }
        case pf_Frag::FRAG_ENDOFDOC:
            continue;
        default:
            return UT_FALSE;
        }
    }
    return UT_FALSE;
}

// Walks the undo records from index 0 while all stay at dpos. It is true only when a row of mark
// changes ends in a mark insertion there; another position or another kind of record ends it with
// UT_FALSE.
UT_Boolean pt_PieceTable::_lastUndoIsThisFmtMark(DocPos dpos) const
{
    PX_ChangeRecord* pcr = nullptr;
    for (unsigned int k = 0; m_history.getUndo(&pcr, k); ++k)
    {
        if (pcr->getPosition() != dpos)
            return UT_FALSE;
        if (pcr->getType() == PX_ChangeRecord::CR_INSERT_FMTMARK)
            return UT_TRUE;
        if (pcr->getType() != PX_ChangeRecord::CR_CHANGE_FMTMARK)
            return UT_FALSE;
    }
    return UT_FALSE;
}

// Undoes one record at a time until the history no longer ends in a mark inserted at dpos, or
// undoCmd fails.
void pt_PieceTable::clearIfAtFmtMark(DocPos dpos)
{
    while (_lastUndoIsThisFmtMark(dpos))
        if (!undoCmd())
            return;
}
