// Groups of change records, and undo and redo, which replay records through
// the fragment-level steps of the edits.

#include <algorithm>
#include <memory>

#include "pd_Document.h"
#include "pf_Frag.h"
#include "pf_Frag_FmtMark.h"
#include "pf_Frag_Object.h"
#include "pf_Frag_Strux.h"
#include "pf_Frag_Text.h"
#include "pt_PieceTable.h"
#include "px_CR_FmtMark.h"
#include "px_CR_Glob.h"
#include "px_CR_Object.h"
#include "px_CR_Span.h"
#include "px_CR_Strux.h"

namespace
{
// Lets undo and redo compare any record by its group flags: every record that is not a group
// marker counts as GLOB_NONE.
GlobFlags globFlags(const PX_ChangeRecord* pcr)
{
    if (pcr->getType() != PX_ChangeRecord::CR_GLOB)
        return GLOB_NONE;
    return static_cast<const PX_ChangeRecord_Glob*>(pcr)->getFlags();
}
} // namespace

// ----------------------------------------------------------------- globs

void pt_PieceTable::_addGlob(UT_Byte flags)
{
    // On success the history keeps the marker and the listeners are told with no mark. A marker
    // the history refuses is deleted here, and nobody hears of it.
    PX_ChangeRecord_Glob* pcr = new PX_ChangeRecord_Glob(PX_ChangeRecord::CR_GLOB, flags);
    if (!m_history.addChangeRecord(pcr))
    {
        delete pcr;
        return;
    }
    m_pDocument->notifyListeners(nullptr, pcr);
}

UT_Boolean pt_PieceTable::_addChangeRecord(PX_ChangeRecord* pcr)
{
    // A pending lazy group writes its start marker now, ahead of the group's first record.
    // m_bGlobOpened then makes _endLazyMultiStepGlob write the matching end.
    if (m_bGlobPending)
    {
        m_bGlobPending = false;
        m_bGlobOpened = true;
        beginMultiStepGlob();
    }
    return m_history.addChangeRecord(pcr);
}

UT_Boolean pt_PieceTable::_recordChange(PX_ChangeRecord* pcr, pf_Frag_Strux* pfs)
{
    // Ownership passes here: a record the history refuses is deleted, and the listeners never hear
    // of it.
    if (!_addChangeRecord(pcr))
    {
        delete pcr;
        return UT_FALSE;
    }
    m_pDocument->notifyListeners(pfs, pcr);
    return UT_TRUE;
}

UT_Boolean pt_PieceTable::_recordSpanChange(PX_ChangeRecord_Span* pcr, pf_Frag_Strux* pfs,
                                            UT_Boolean bCoalesce)
{
    if (!bCoalesce)
        return _recordChange(pcr, pfs);
    // The history merges the new step into its last record, so pcr itself is not kept. The
    // unique_ptr deletes it when this returns, after the listeners have been told of it.
    const std::unique_ptr<PX_ChangeRecord_Span> merged(pcr);
    m_history.coalesceHistory(pcr);
    m_pDocument->notifyListeners(pfs, pcr);
    return UT_TRUE;
}

unsigned int pt_PieceTable::_blockOffsetOf(pf_Frag* pf) const
{
    pf_Frag_Strux* pfs = nullptr;
    // _getStruxFromFrag leaves pfs null when pf is not in the list or no mark precedes it, and
    // that case gives offset 0.
    _getStruxFromFrag(pf, &pfs);
    return pfs ? _computeBlockOffset(pfs, pf) : 0;
}

void pt_PieceTable::_beginLazyMultiStepGlob()
{
    // Nothing is recorded yet; _addChangeRecord writes the start marker only when the group's
    // first record arrives.
    m_bGlobPending = true;
    m_bGlobOpened = false;
}

void pt_PieceTable::_endLazyMultiStepGlob()
{
    // The end marker is written only if the start was, so a group that recorded nothing leaves no
    // markers. Both flags are reset either way.
    if (m_bGlobOpened)
        endMultiStepGlob();
    m_bGlobPending = false;
    m_bGlobOpened = false;
}

void pt_PieceTable::beginMultiStepGlob()
{
    _addGlob(GLOB_MULTISTEP_START);
}

void pt_PieceTable::endMultiStepGlob()
{
    _addGlob(GLOB_MULTISTEP_END);
}

void pt_PieceTable::beginUserAtomicGlob()
{
    _addGlob(GLOB_USERATOMIC_START);
}

void pt_PieceTable::endUserAtomicGlob()
{
    _addGlob(GLOB_USERATOMIC_END);
}

// ---------------------------------------------------------- undo, redo

UT_Boolean pt_PieceTable::undoCmd()
{
    PX_ChangeRecord* pcr = nullptr;
    if (!m_history.getUndo(&pcr))
        return UT_FALSE;
    // An end marker takes everything back to its start marker along.
    const GlobFlags flags = globFlags(pcr);
    // Each record is undone by replaying its reverse. A plain record stops the loop after one
    // pass, since its reverse also has GLOB_NONE. After a group marker, the loop goes on until a
    // reversed record carries the same flags as the first one, or nothing is left to undo.
    for (;;)
    {
        PX_ChangeRecord* pcrRev = pcr->reverse();
        // The flags are read before the reversed record is deleted, because the stop test below
        // needs them.
        const GlobFlags flagsRev = globFlags(pcrRev);
        const UT_Boolean bResult = _doTheDo(pcrRev, UT_TRUE);
        delete pcrRev;
        // A failed step stops the undo part way; the records already undone stay undone.
        if (!bResult)
            return UT_FALSE;
        if (flagsRev == flags || !m_history.getUndo(&pcr))
            return UT_TRUE;
    }
}

UT_Boolean pt_PieceTable::redoCmd()
{
    PX_ChangeRecord* pcr = nullptr;
    if (!m_history.getRedo(&pcr))
        return UT_FALSE;
    // A start marker takes everything up to its end marker along.
    GlobFlags flagsEnd = GLOB_NONE;
    // A start marker's reverse flags name the marker that closes its group. For any other record,
    // flagsEnd stays GLOB_NONE; the record itself matches that, so it is redone alone.
    if (pcr->getType() == PX_ChangeRecord::CR_GLOB)
        flagsEnd = static_cast<const PX_ChangeRecord_Glob*>(pcr)->getRevFlags();
    // Each record the loop reads is replayed through _doTheDo, whose didRedo moves the history on.
    // The loop stops after the record whose flags match flagsEnd, on a failed step, or when
    // nothing is left to redo.
    while (m_history.getRedo(&pcr))
    {
        const GlobFlags flags = globFlags(pcr);
        if (!_doTheDo(pcr, UT_FALSE))
            return UT_FALSE;
        if (flags == flagsEnd)
            break;
    }
    return UT_TRUE;
}

// ---------------------------------------------------------- one record

namespace
{
// The mark a step at pf is told with: the nearest one before it.
pf_Frag_Strux* markBefore(const pt_PieceTable* pt, pf_Frag* pf)
{
    // Null when pf is not in the list or no mark lies before it; the listeners are then told with
    // no mark.
    pf_Frag_Strux* pfs = nullptr;
    pt->_getStruxFromFrag(pf, &pfs);
    return pfs;
}
} // namespace

UT_Boolean pt_PieceTable::_replaySpan(const PX_ChangeRecord* pcr)
{
    pf_Frag* pf = nullptr;
    unsigned int fragOffset = 0;
    getFragFromPosition(pcr->getPosition(), &pf, &fragOffset);
    // The mark is looked up before the step, because deleting or merging runs can free pf.
    pf_Frag_Strux* pfs = markBefore(this, pf);

    switch (pcr->getType())
    {
    case PX_ChangeRecord::CR_INSERT_SPAN:
    {
        const PX_ChangeRecord_Span* pcrSpan = static_cast<const PX_ChangeRecord_Span*>(pcr);
        // The record's buffer index is passed as it stands, so the insert refers to the characters
        // the record names in the text store.
        if (!_insertSpan(pf, pcrSpan->getBufIndex(), fragOffset, pcrSpan->getLength(),
                         pcrSpan->getIndexAP()))
            return UT_FALSE;
        break;
    }
    case PX_ChangeRecord::CR_DELETE_SPAN:
    case PX_ChangeRecord::CR_CHANGE_SPAN:
    {
        // The characters of one record may lie in more than one run now.
        unsigned int remaining = pcr->getType() == PX_ChangeRecord::CR_DELETE_SPAN
                                     ? static_cast<const PX_ChangeRecord_Span*>(pcr)->getLength()
                                     : static_cast<const PX_ChangeRecord_SpanChange*>(pcr)->getLength();
        // Each pass handles the part of the record that lies in the current run, and the step
        // itself reports the next run and offset. For example, 5 characters starting 2 into a
        // 4-character run: the first step covers 2, and the next run gets the remaining 3.
        while (remaining > 0)
        {
            // A format mark met between runs is passed by, with the next fragment starting at
            // offset 0. Any other fragment that is not a text run fails the replay.
            if (pf && pf->getType() == pf_Frag::FRAG_FMTMARK)
            {
                pf = pf->getNext();
                fragOffset = 0;
                continue;
            }
            if (!pf || pf->getType() != pf_Frag::FRAG_TEXT)
                return UT_FALSE;
            const unsigned int step = std::min(pf->getLength() - fragOffset, remaining);
            if (pcr->getType() == PX_ChangeRecord::CR_DELETE_SPAN)
                _deleteSpan(static_cast<pf_Frag_Text*>(pf), fragOffset, step, &pf, &fragOffset);
            else
                _fmtChangeSpan(static_cast<pf_Frag_Text*>(pf), fragOffset, step,
                               pcr->getIndexAP(), &pf, &fragOffset);
            remaining -= step;
        }
        break;
    }
    default:
        return UT_FALSE;
    }
    // The listeners hear of the whole record once, with the mark found before the change.
    m_pDocument->notifyListeners(pfs, pcr);
    return UT_TRUE;
}

UT_Boolean pt_PieceTable::_replayStrux(const PX_ChangeRecord* pcr)
{
    const DocPos dpos = pcr->getPosition();
    switch (pcr->getType())
    {
    case PX_ChangeRecord::CR_INSERT_STRUX:
    {
        pf_Frag_Strux* pfsContainer = nullptr;
        // The container is found before the new mark is linked in, so the listeners are told both
        // the container and the new mark.
        _getStruxFromPosition(dpos, &pfsContainer);
        pf_Frag* pf = nullptr;
        unsigned int fragOffset = 0;
        getFragFromPosition(dpos, &pf, &fragOffset);
        pf_Frag_Strux* pfsNew = _createStrux(
            static_cast<const PX_ChangeRecord_Strux*>(pcr)->getStruxType(), pcr->getIndexAP());
        if (!pfsNew)
            return UT_FALSE;
        _insertStrux(pf, fragOffset, pfsNew);
        m_pDocument->notifyListeners(pfsContainer, pfsNew, pcr);
        return UT_TRUE;
    }
    case PX_ChangeRecord::CR_DELETE_STRUX:
    {
        pf_Frag* pf = nullptr;
        getFragFromPosition(dpos, &pf, nullptr);
        if (!pf || pf->getType() != pf_Frag::FRAG_STRUX)
            return UT_FALSE;
        // The history knows this state was reached once: the rules that
        // keep a user from removing a mark do not apply to a replay.
        pf_Frag_Strux* pfs = static_cast<pf_Frag_Strux*>(pf);
        // _unlinkFrag may merge the text runs on either side of the removed mark. The mark is
        // deleted only after the listeners have seen it.
        _unlinkFrag(pfs, nullptr, nullptr);
        m_pDocument->notifyListeners(pfs, pcr);
        delete pfs;
        return UT_TRUE;
    }
    case PX_ChangeRecord::CR_CHANGE_STRUX:
    {
        pf_Frag_Strux* pfs = nullptr;
        _getStruxFromPosition(dpos, &pfs);
        if (!pfs)
            return UT_FALSE;
        _fmtChangeStrux(pfs, pcr->getIndexAP());
        m_pDocument->notifyListeners(pfs, pcr);
        return UT_TRUE;
    }
    default:
        return UT_FALSE;
    }
}

UT_Boolean pt_PieceTable::_replayObject(const PX_ChangeRecord* pcr)
{
    pf_Frag* pf = nullptr;
    unsigned int fragOffset = 0;
    getFragFromPosition(pcr->getPosition(), &pf, &fragOffset);
    // Found before the step, since a delete can remove pf.
    pf_Frag_Strux* pfs = markBefore(this, pf);
    if (pcr->getType() == PX_ChangeRecord::CR_INSERT_OBJECT)
    {
        pf_Frag_Object* pfo = _createObject(
            static_cast<const PX_ChangeRecord_Object*>(pcr)->getObjectType(), pcr->getIndexAP());
        if (!pfo)
            return UT_FALSE;
        _insertObject(pf, fragOffset, pfo);
    }
    else
    {
        if (!pf || pf->getType() != pf_Frag::FRAG_OBJECT)
            return UT_FALSE;
        pf_Frag_Object* pfo = static_cast<pf_Frag_Object*>(pf);
        // Any object record that is neither an insert nor a delete is a format change; _doTheDo
        // routes only the three object kinds here.
        if (pcr->getType() == PX_ChangeRecord::CR_DELETE_OBJECT)
            _deleteObject(pfo, nullptr, nullptr);
        else
            _fmtChangeObject(pfo, pcr->getIndexAP());
    }
    m_pDocument->notifyListeners(pfs, pcr);
    return UT_TRUE;
}

UT_Boolean pt_PieceTable::_replayFmtMark(const PX_ChangeRecord* pcr)
{
    pf_Frag* pf = nullptr;
    unsigned int fragOffset = 0;
    getFragFromPosition(pcr->getPosition(), &pf, &fragOffset);
    // With no fragment at the position, there is nothing to insert a mark before or find one
    // behind.
    if (!pf)
        return UT_FALSE;
    if (pcr->getType() == PX_ChangeRecord::CR_INSERT_FMTMARK)
    {
        pf_Frag_Strux* pfs = markBefore(this, pf);
        _insertFmtMark(pf, fragOffset, new pf_Frag_FmtMark(this, pcr->getIndexAP()));
        m_pDocument->notifyListeners(pfs, pcr);
        return UT_TRUE;
    }
    // The mark lies directly before what follows its position.
    pf_Frag* pfMark = pf->getPrev();
    if (!pfMark || pfMark->getType() != pf_Frag::FRAG_FMTMARK)
        return UT_FALSE;
    pf_Frag_FmtMark* pffm = static_cast<pf_Frag_FmtMark*>(pfMark);
    // Taken from the mark before the mark is deleted.
    pf_Frag_Strux* pfs = markBefore(this, pffm);
    if (pcr->getType() == PX_ChangeRecord::CR_DELETE_FMTMARK)
        _deleteFmtMark(pffm, nullptr, nullptr);
    else
        _fmtChangeFmtMark(pffm, pcr->getIndexAP());
    m_pDocument->notifyListeners(pfs, pcr);
    return UT_TRUE;
}

UT_Boolean pt_PieceTable::_doTheDo(const PX_ChangeRecord* pcr, UT_Boolean bUndo)
{
    UT_Boolean bResult = UT_FALSE;
    switch (pcr->getType())
    {
    // A marker changes no fragment; it only moves the history on.
    case PX_ChangeRecord::CR_GLOB:
        // Markers are told to listeners only when they are recorded.
        return bUndo ? m_history.didUndo() : m_history.didRedo();
    case PX_ChangeRecord::CR_INSERT_SPAN:
    case PX_ChangeRecord::CR_DELETE_SPAN:
    case PX_ChangeRecord::CR_CHANGE_SPAN:
        bResult = _replaySpan(pcr);
        break;
    case PX_ChangeRecord::CR_INSERT_STRUX:
    case PX_ChangeRecord::CR_DELETE_STRUX:
    case PX_ChangeRecord::CR_CHANGE_STRUX:
        bResult = _replayStrux(pcr);
        break;
    case PX_ChangeRecord::CR_INSERT_OBJECT:
    case PX_ChangeRecord::CR_DELETE_OBJECT:
    case PX_ChangeRecord::CR_CHANGE_OBJECT:
        bResult = _replayObject(pcr);
        break;
    case PX_ChangeRecord::CR_INSERT_FMTMARK:
    case PX_ChangeRecord::CR_DELETE_FMTMARK:
    case PX_ChangeRecord::CR_CHANGE_FMTMARK:
        bResult = _replayFmtMark(pcr);
        break;
    // A change-point record moves no fragment; replaying it only tells the listeners.
    case PX_ChangeRecord::CR_CHANGE_POINT:
        m_pDocument->notifyListeners(nullptr, pcr);
        bResult = UT_TRUE;
        break;
    default:
        return UT_FALSE;
    }
    // A failed step leaves the history where it was, so the record stays the next one to undo or
    // redo.
    if (!bResult)
        return UT_FALSE;
    return bUndo ? m_history.didUndo() : m_history.didRedo();
}
