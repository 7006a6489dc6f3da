// Inserting and deleting text (and whatever a deleted range holds) in an
// editable document, with history and notification.

#include <algorithm>

#include "pd_Document.h"
#include "pf_Frag.h"
#include "pf_Frag_FmtMark.h"
#include "pf_Frag_Object.h"
#include "pf_Frag_Strux.h"
#include "pf_Frag_Text.h"
#include "pp_AttrProp.h"
#include "pt_PieceTable.h"
#include "px_CR_Span.h"
#include "ut_stack.h"

namespace
{
// These predicates accept null and then return false, so callers can test the result of getPrev()
// or getNext() without a null check of their own.
bool isText(const pf_Frag* pf)
{
    return pf && pf->getType() == pf_Frag::FRAG_TEXT;
}

bool isFmtMark(const pf_Frag* pf)
{
    return pf && pf->getType() == pf_Frag::FRAG_FMTMARK;
}

bool isStrux(const pf_Frag* pf)
{
    return pf && pf->getType() == pf_Frag::FRAG_STRUX;
}

bool isStruxOfType(const pf_Frag* pf, _PTStruxType pts)
{
    return isStrux(pf) && static_cast<const pf_Frag_Strux*>(pf)->getStruxType() == pts;
}

// The nearest fragment before pf that is not a formatting mark.
pf_Frag* prevSkippingFmtMarks(pf_Frag* pf)
{
    // Returns null when pf is null, or when only formatting marks lie between pf and the start of
    // the list.
    pf_Frag* pfPrev = pf ? pf->getPrev() : nullptr;
    while (isFmtMark(pfPrev))
        pfPrev = pfPrev->getPrev();
    return pfPrev;
}
} // namespace

// Only in the editing state, and only when both ends lie within the bounds getBounds reports
// (false for the first position, true for the end); an empty range with dpos1 == dpos2 is
// accepted.
UT_Boolean pt_PieceTable::isEditableRange(DocPos dpos1, DocPos dpos2) const
{
    if (m_pts != PTSTATE_EDITING || dpos1 > dpos2)
        return UT_FALSE;
    DocPos posFirst = 0;
    DocPos posEnd = 0;
    getBounds(UT_FALSE, posFirst);
    getBounds(UT_TRUE, posEnd);
    return (dpos1 >= posFirst && dpos2 <= posEnd) ? UT_TRUE : UT_FALSE;
}

// Picks where pasted content may go: dpos itself when it lies inside a paragraph, else the start
// of the next paragraph past section marks and formatting marks, else the end of the paragraph
// before that run of marks; false when none qualifies.
UT_Boolean pt_PieceTable::getPastePosition(DocPos dpos, DocPos* pPaste) const
{
    DocPos posEnd = 0;
    getBounds(UT_TRUE, posEnd);
    if (m_pts != PTSTATE_EDITING || dpos > posEnd)
        return UT_FALSE;
    pf_Frag_Strux* pfsContainer = nullptr;
    _getStruxFromPosition(dpos, &pfsContainer);
    // Positions below 2 are refused here and in the final fallback as well.
    if (dpos >= 2 && isStruxOfType(pfsContainer, STRUX_BLOCK))
    {
        *pPaste = dpos;
        return UT_TRUE;
    }

    // The paragraph that follows, past section marks.
    pf_Frag* pf = nullptr;
    unsigned int fragOffset = 0;
    getFragFromPosition(dpos, &pf, &fragOffset);
    // pos is the start of the fragment holding dpos, so the loop adds whole fragment lengths from
    // there.
    DocPos pos = dpos - fragOffset;
    while (isStruxOfType(pf, STRUX_SECTION) || isFmtMark(pf))
    {
        pos += pf->getLength();
        pf = pf->getNext();
    }
    if (isStruxOfType(pf, STRUX_BLOCK))
    {
        *pPaste = pos + pf->getLength();
        return UT_TRUE;
    }

    // None: the end of the paragraph before the section marks.
    pf_Frag* pfFirstMark = pfsContainer;
    // Walks back from the container while the fragment before it is a section mark or a formatting
    // mark, stopping at the first of that run.
    while (pfFirstMark && (isStruxOfType(pfFirstMark->getPrev(), STRUX_SECTION) ||
                           isFmtMark(pfFirstMark->getPrev())))
        pfFirstMark = pfFirstMark->getPrev();
    if (!pfFirstMark)
        return UT_FALSE;
    const DocPos posBefore = getFragPosition(pfFirstMark);
    _getStruxFromPosition(posBefore, &pfsContainer);
    // The container of the run's first position must itself be a block, or there is no paragraph
    // to paste into.
    if (posBefore < 2 || !isStruxOfType(pfsContainer, STRUX_BLOCK))
        return UT_FALSE;
    *pPaste = posBefore;
    return UT_TRUE;
}

// ------------------------------------------------------------ insertion

APIndex pt_PieceTable::_chooseIndexAP(pf_Frag* pf, unsigned int fragOffset) const
{
    // A formatting mark at the position, or a point strictly inside a text run, supplies the
    // formatting directly.
    if (isFmtMark(pf))
        return static_cast<pf_Frag_FmtMark*>(pf)->getIndexAP();
    if (isText(pf) && fragOffset > 0)
        return static_cast<pf_Frag_Text*>(pf)->getIndexAP();

    // Decided by what lies before; images are looked through.
    for (pf_Frag* pfPrev = pf ? pf->getPrev() : nullptr; pfPrev; pfPrev = pfPrev->getPrev())
    {
        switch (pfPrev->getType())
        {
        case pf_Frag::FRAG_TEXT:
            return static_cast<pf_Frag_Text*>(pfPrev)->getIndexAP();
        case pf_Frag::FRAG_OBJECT:
        {
            pf_Frag_Object* pfo = static_cast<pf_Frag_Object*>(pfPrev);
            if (pfo->getObjectType() == OBJECT_IMAGE)
                continue;
            return pfo->getIndexAP();
        }
        case pf_Frag::FRAG_STRUX:
            // A structure mark means the position starts a paragraph: text then keeps the
            // formatting of the run at the position, anything else gets index 0.
            return isText(pf) ? static_cast<pf_Frag_Text*>(pf)->getIndexAP() : 0;
        case pf_Frag::FRAG_FMTMARK:
            return static_cast<pf_Frag_FmtMark*>(pfPrev)->getIndexAP();
        default:
            return 0;
        }
    }
    // Nothing before the position: the default index 0.
    return 0;
}

// Puts length characters already stored at bi into the list at pf and fragOffset with formatting
// indexAP, growing a neighbouring run when the formatting matches and storage is contiguous, else
// adding a new run. Returns false only when pf is a formatting mark.
UT_Boolean pt_PieceTable::_insertSpan(pf_Frag* pf, BufIndex bi, unsigned int fragOffset,
                                      unsigned int length, APIndex indexAP)
{
    pf_Frag_Text* pft = nullptr;
    switch (pf->getType())
    {
    case pf_Frag::FRAG_TEXT:
        pft = static_cast<pf_Frag_Text*>(pf);
        break;
    case pf_Frag::FRAG_FMTMARK:
        return UT_FALSE;
    default:
        // Before an object or a mark: at the end of the text before it.
        if (isText(pf->getPrev()))
        {
            pft = static_cast<pf_Frag_Text*>(pf->getPrev());
            // fragOffset becomes the end of that run so that the append test below can apply to
            // it.
            fragOffset = pft->getLength();
        }
        else
            fragOffset = 0;
        break;
    }

    // Append case: the point is at the run's end, the formatting is equal and bi continues the
    // run's storage; e.g. a run at buffer 100 of length 5 takes bi 105.
    if (pft && fragOffset == pft->getLength() && pft->getIndexAP() == indexAP &&
        m_varset.isContiguous(pft->getBufIndex(), pft->getLength(), bi))
    {
        pft->changeLength(pft->getLength() + length);
        // The grown run may now also touch the following run in storage; merging the two keeps one
        // fragment for the contiguous same-format stretch.
        pf_Frag* pfNext = pft->getNext();
        if (isText(pfNext))
        {
            pf_Frag_Text* pftNext = static_cast<pf_Frag_Text*>(pfNext);
            if (pftNext->getIndexAP() == indexAP &&
                m_varset.isContiguous(pft->getBufIndex(), pft->getLength(), pftNext->getBufIndex()))
            {
                pft->changeLength(pft->getLength() + pftNext->getLength());
                // The absorbed run is unlinked from the list before it is freed.
                m_fragments.unlinkFrag(pftNext);
                delete pftNext;
            }
        }
        return UT_TRUE;
    }

    // Prepend case: the point is at the start of pft.
    if (pft && fragOffset == 0)
    {
        pf_Frag* pfPrev = pft->getPrev();
        pf_Frag_Text* pftPrev = isText(pfPrev) ? static_cast<pf_Frag_Text*>(pfPrev) : nullptr;
        // The new characters end where the run begins in storage (bi + length is its start), so
        // the run's start moves back to bi and its length grows.
        if (pft->getIndexAP() == indexAP && m_varset.isContiguous(bi, length, pft->getBufIndex()))
        {
            pft->adjustOffsetLength(bi, pft->getLength() + length);
            // The widened run may then join the previous run, which absorbs it; pft is then freed.
            if (pftPrev && pftPrev->getIndexAP() == indexAP &&
                m_varset.isContiguous(pftPrev->getBufIndex(), pftPrev->getLength(), bi))
            {
                pftPrev->changeLength(pftPrev->getLength() + pft->getLength());
                m_fragments.unlinkFrag(pft);
                delete pft;
            }
            return UT_TRUE;
        }
        // Otherwise the text may still extend the previous run at its end.
        if (pftPrev && pftPrev->getIndexAP() == indexAP &&
            m_varset.isContiguous(pftPrev->getBufIndex(), pftPrev->getLength(), bi))
        {
            pftPrev->changeLength(pftPrev->getLength() + length);
            return UT_TRUE;
        }
    }

    // No merge is possible: a new run goes in, splitting pft when the point lies inside it.
    pf_Frag_Text* pftNew = new pf_Frag_Text(this, bi, length, indexAP);
    _insertFragAt(pft ? static_cast<pf_Frag*>(pft) : pf, fragOffset, pftNew);
    return UT_TRUE;
}

// The new insert record may join the last undo record when both have the same type and formatting,
// the new one starts where the old one ends, and its characters follow the old ones in storage;
// e.g. old at 20, length 3, buffer 50 joins new at 23 with buffer 53.
UT_Boolean pt_PieceTable::_canCoalesceInsertSpan(const PX_ChangeRecord_Span* pcrSpan) const
{
    PX_ChangeRecord* pcrUndo = nullptr;
    if (!m_history.getUndo(&pcrUndo) || pcrUndo->getType() != pcrSpan->getType() ||
        pcrUndo->getIndexAP() != pcrSpan->getIndexAP())
        return UT_FALSE;
    // The type check above makes this cast hold.
    const PX_ChangeRecord_Span* pcrUndoSpan = static_cast<const PX_ChangeRecord_Span*>(pcrUndo);
    return (pcrUndoSpan->getPosition() + pcrUndoSpan->getLength() == pcrSpan->getPosition() &&
            m_varset.isContiguous(pcrUndoSpan->getBufIndex(), pcrUndoSpan->getLength(),
                                  pcrSpan->getBufIndex()))
               ? UT_TRUE
               : UT_FALSE;
}

// Stores the characters, chooses fragment and formatting, inserts, then records one change record
// that may merge with the previous one.
UT_Boolean pt_PieceTable::insertSpan(DocPos dpos, const UT_UCS2Char* p, unsigned int length)
{
    // A null p with a nonzero length is refused.
    if (!isEditableRange(dpos, dpos) || (length > 0 && !p))
        return UT_FALSE;
    // A run always holds at least one character.
    if (length == 0)
        return UT_TRUE;

    BufIndex bi = 0;
    // The characters are appended to storage first; if that fails the call returns before the
    // fragments are touched.
    if (!m_varset.appendBuf(p, length, &bi))
        return UT_FALSE;

    pf_Frag* pf = nullptr;
    unsigned int fragOffset = 0;
    getFragFromPosition(dpos, &pf, &fragOffset);
    APIndex indexAP = 0;
    bool bGlob = false;

    if (fragOffset == 0 && isFmtMark(pf->getPrev()))
    {
        // Text typed at a formatting mark takes its formatting, and the
        // mark goes: a mark that the last steps made is undone out of the
        // history, an older one is deleted.
        pf_Frag_FmtMark* pffm = static_cast<pf_Frag_FmtMark*>(pf->getPrev());
        indexAP = pffm->getIndexAP();
        if (_lastUndoIsThisFmtMark(dpos))
            clearIfAtFmtMark(dpos);
        else
        {
            // The mark's deletion and the insertion are bracketed by beginMultiStepGlob and the
            // endMultiStepGlob after the insertion.
            beginMultiStepGlob();
            bGlob = true;
            pf_Frag_Strux* pfsContainer = nullptr;
            _getStruxFromFrag(pffm, &pfsContainer);
            _deleteFmtMarkWithNotify(dpos, pffm, pfsContainer, nullptr, nullptr);
        }
        // The list around dpos has changed, so the fragment at dpos is looked up again.
        getFragFromPosition(dpos, &pf, &fragOffset);
        // At the start of a fragment with text before it, the point is moved to the end of that
        // text so the insertion can extend it.
        if (fragOffset == 0 && isText(pf->getPrev()))
        {
            pf = pf->getPrev();
            fragOffset = pf->getLength();
        }
    }
    else if (fragOffset == 0 && isText(pf->getPrev()))
    {
        pf = pf->getPrev();
        fragOffset = pf->getLength();
        indexAP = static_cast<pf_Frag_Text*>(pf)->getIndexAP();
    }
    else
        indexAP = _chooseIndexAP(pf, fragOffset);

    pf_Frag_Strux* pfsContainer = nullptr;
    _getStruxFromFrag(pf, &pfsContainer);
    // The offset from the containing strux is computed before the insertion changes the fragments.
    const unsigned int blockOffset =
        (pfsContainer ? _computeBlockOffset(pfsContainer, pf) : 0) + fragOffset;

    const UT_Boolean bResult = _insertSpan(pf, bi, fragOffset, length, indexAP);
    if (bResult)
    {
        PX_ChangeRecord_Span* pcr = new PX_ChangeRecord_Span(
            PX_ChangeRecord::CR_INSERT_SPAN, dpos, indexAP, bi, length, blockOffset);
        // _recordSpanChange is told whether the record may merge with the last undo record.
        _recordSpanChange(pcr, pfsContainer, _canCoalesceInsertSpan(pcr));
    }
    // The glob is ended only when this call began one.
    if (bGlob)
        endMultiStepGlob();
    return bResult;
}

// ------------------------------------------------------------- deletion

UT_Boolean pt_PieceTable::_tweakDeleteSpanOnce(DocPos& dpos1, DocPos& dpos2,
                                               UT_Stack& stDelayStruxDelete) const
{
    // Adjusts [dpos1, dpos2) so that structure marks go away coherently, queueing on
    // stDelayStruxDelete marks to remove after the main deletion; false when dpos1 is 0 or has no
    // container.
    pf_Frag* pf1 = nullptr;
    pf_Frag* pf2 = nullptr;
    unsigned int fragOffset1 = 0;
    unsigned int fragOffset2 = 0;
    getFragsFromPositions(dpos1, dpos2, &pf1, &fragOffset1, &pf2, &fragOffset2);
    pf_Frag_Strux* pfsContainer = nullptr;
    _getStruxFromPosition(dpos1, &pfsContainer);
    if (!pfsContainer || dpos1 == 0)
        return UT_FALSE;

    switch (pfsContainer->getStruxType())
    {
    case STRUX_SECTION:
        // Text right behind a section mark: the mark goes too.
        dpos1 -= pfsContainer->getLength();
        return UT_TRUE;

    case STRUX_BLOCK:
    {
        if (isStruxOfType(pf1, STRUX_SECTION) && dpos1 + pf1->getLength() == dpos2)
        {
            // Exactly a section mark: its first block mark goes with it.
            // Text right behind the mark (a section put inside a paragraph)
            // stays: how far it reaches depends on how its runs are split.
            if (isStruxOfType(pf1->getNext(), STRUX_BLOCK))
                dpos2 += pf1->getNext()->getLength();
            return UT_TRUE;
        }
        // Only a range that begins and ends exactly on fragment boundaries, in different
        // fragments, can join paragraphs; any other range is kept as is.
        if (fragOffset1 != 0 || fragOffset2 != 0 || pf1 == pf2)
            return UT_TRUE;

        pf_Frag* pfPrev1 = prevSkippingFmtMarks(pf1);
        pf_Frag* pfPrev2 = prevSkippingFmtMarks(pf2);
        // Both ends must sit right after a block mark, formatting marks skipped, that is at the
        // start of a paragraph.
        if (!isStruxOfType(pfPrev1, STRUX_BLOCK) || !isStruxOfType(pfPrev2, STRUX_BLOCK))
            return UT_TRUE;
        pf_Frag_Strux* pfsSection1 = nullptr;
        pf_Frag_Strux* pfsSection2 = nullptr;
        _getStruxOfTypeFromPosition(dpos1 - 1, STRUX_SECTION, &pfsSection1);
        _getStruxOfTypeFromPosition(dpos2 - 1, STRUX_SECTION, &pfsSection2);
        // Ends in different sections are not joined here.
        if (pfsSection1 != pfsSection2)
            return UT_TRUE;
        // Joining paragraphs: the later paragraph keeps its own mark, the
        // earlier one goes after the text between them.
        dpos2 -= pfPrev2->getLength();
        stDelayStruxDelete.push(pfPrev1);
        return UT_TRUE;
    }
    }
    // Structure types other than section and block give false.
    return UT_FALSE;
}

UT_Boolean pt_PieceTable::_tweakDeleteSpan(DocPos& dpos1, DocPos& dpos2,
                                           UT_Stack& stDelayStruxDelete) const
{
    // A single pass; the range is whatever _tweakDeleteSpanOnce leaves.
    return _tweakDeleteSpanOnce(dpos1, dpos2, stDelayStruxDelete);
}

// True when the range starts and ends in one fragment; an end exactly at a fragment's start counts
// as the end of the text run before it, so cutting the tail of a run is simple.
UT_Boolean pt_PieceTable::_isSimpleDeleteSpan(DocPos dpos1, DocPos dpos2) const
{
    pf_Frag* pf1 = nullptr;
    pf_Frag* pf2 = nullptr;
    unsigned int fragOffset1 = 0;
    unsigned int fragOffset2 = 0;
    getFragsFromPositions(dpos1, dpos2, &pf1, &fragOffset1, &pf2, &fragOffset2);
    if (fragOffset2 == 0 && pf2 && isText(pf2->getPrev()))
        pf2 = pf2->getPrev();
    return pf1 == pf2 ? UT_TRUE : UT_FALSE;
}

// Removes every formatting mark from dpos1 through dpos2 inclusive, stopping at the
// end-of-document fragment and stepping over everything else.
UT_Boolean pt_PieceTable::_deleteFormatting(DocPos dpos1, DocPos dpos2)
{
    pf_Frag* pf = nullptr;
    unsigned int fragOffset = 0;
    getFragFromPosition(dpos1, &pf, &fragOffset);
    DocPos dpos = dpos1;
    while (pf && dpos <= dpos2)
    {
        switch (pf->getType())
        {
        case pf_Frag::FRAG_ENDOFDOC:
            return UT_TRUE;
        case pf_Frag::FRAG_FMTMARK:
        {
            pf_Frag_Strux* pfsContainer = nullptr;
            _getStruxFromPosition(dpos, &pfsContainer);
            // The call moves pf and fragOffset to what follows the mark, so dpos is not advanced
            // here.
            _deleteFmtMarkWithNotify(dpos, static_cast<pf_Frag_FmtMark*>(pf), pfsContainer, &pf,
                                     &fragOffset);
            break;
        }
        default:
            // fragOffset matters only for the first fragment, which may start before dpos1.
            dpos += pf->getLength() - fragOffset;
            pf = pf->getNext();
            fragOffset = 0;
            break;
        }
    }
    return UT_TRUE;
}

UT_Boolean pt_PieceTable::_deleteComplexSpan(DocPos dpos1, DocPos dpos2)
{
    pf_Frag* pf = nullptr;
    unsigned int fragOffset = 0;
    getFragFromPosition(dpos1, &pf, &fragOffset);
    pf_Frag_Strux* pfsContainer = nullptr;
    _getStruxFromPosition(dpos1, &pfsContainer);

    // What lies at dpos is removed step by step, so dpos moves only past a
    // mark that refused to go: every record names where its step happened.
    DocPos dpos = dpos1;
    unsigned int remaining = dpos2 - dpos1;
    while (remaining > 0 && pf)
    {
        // Each step is what is left of the current fragment from fragOffset, capped by what
        // remains; e.g. deleting 5 from offset 2 in a run of 4 takes 2 first.
        const unsigned int step = std::min(pf->getLength() - fragOffset, remaining);
        switch (pf->getType())
        {
        case pf_Frag::FRAG_TEXT:
            _deleteSpanWithNotify(dpos, static_cast<pf_Frag_Text*>(pf), fragOffset, step,
                                  pfsContainer, &pf, &fragOffset);
            break;
        case pf_Frag::FRAG_OBJECT:
            _deleteObjectWithNotify(dpos, static_cast<pf_Frag_Object*>(pf), fragOffset, step,
                                    pfsContainer, &pf, &fragOffset);
            break;
        case pf_Frag::FRAG_STRUX:
            // A refused mark stays; pf already points past it, and dpos moves past it too.
            if (!_deleteStruxWithNotify(dpos, static_cast<pf_Frag_Strux*>(pf), &pf, &fragOffset))
                dpos += step;
            break;
        case pf_Frag::FRAG_FMTMARK:
            // Formatting marks are stepped over, not deleted; the glob path removes them
            // beforehand with _deleteFormatting.
            pf = pf->getNext();
            fragOffset = 0;
            break;
        default:
            // Any other fragment type stops with false; steps already taken stay done.
            return UT_FALSE;
        }
        // remaining drops by step even when a mark refused to go.
        remaining -= step;
    }
    return UT_TRUE;
}

// Removes length characters at fragOffset from pft, handling four cases, and reports through
// ppfEnd and pfragOffsetEnd the fragment where the deletion ended.
void pt_PieceTable::_deleteSpan(pf_Frag_Text* pft, unsigned int fragOffset, unsigned int length,
                                pf_Frag** ppfEnd, unsigned int* pfragOffsetEnd)
{
    pf_Frag* pfEnd = nullptr;
    unsigned int offsetEnd = 0;
    const unsigned int oldLength = pft->getLength();
    // Whole run: it is unlinked, _unlinkFrag reports what follows, and the run is freed.
    if (fragOffset == 0 && length == oldLength)
    {
        _unlinkFrag(pft, &pfEnd, &offsetEnd);
        delete pft;
    }
    else if (fragOffset == 0)
    {
        // Head: the run's start moves forward by length in storage and its length shrinks by the
        // same.
        pft->adjustOffsetLength(m_varset.getBufIndex(pft->getBufIndex(), length),
                                oldLength - length);
        pfEnd = pft;
    }
    else if (fragOffset + length == oldLength)
    {
        // Tail: the run is shortened and the fragment after it is the end.
        pft->changeLength(fragOffset);
        pfEnd = pft->getNext();
    }
    else
    {
        // Middle: the run is split; e.g. a run of 10 losing 3 at offset 4 keeps 4 and gains a tail
        // of 3 starting 7 characters into its storage.
        pf_Frag_Text* pftTail = new pf_Frag_Text(
            this, m_varset.getBufIndex(pft->getBufIndex(), fragOffset + length),
            oldLength - fragOffset - length, pft->getIndexAP());
        pft->changeLength(fragOffset);
        m_fragments.insertFrag(pft, pftTail);
        pfEnd = pftTail;
    }
    // Both outputs are optional; the offset is 0 unless _unlinkFrag set it.
    if (ppfEnd)
        *ppfEnd = pfEnd;
    if (pfragOffsetEnd)
        *pfragOffsetEnd = offsetEnd;
}

// A delete record may join the last undo record of the same type and formatting when the two are
// adjacent in both the document and storage.
UT_Boolean pt_PieceTable::_canCoalesceDeleteSpan(const PX_ChangeRecord_Span* pcrSpan) const
{
    PX_ChangeRecord* pcrUndo = nullptr;
    if (!m_history.getUndo(&pcrUndo) || pcrUndo->getType() != pcrSpan->getType() ||
        pcrUndo->getIndexAP() != pcrSpan->getIndexAP())
        return UT_FALSE;
    const PX_ChangeRecord_Span* pcrUndoSpan = static_cast<const PX_ChangeRecord_Span*>(pcrUndo);
    // Forward: the same position, the text following in storage.
    if (pcrSpan->getPosition() == pcrUndoSpan->getPosition() &&
        m_varset.isContiguous(pcrUndoSpan->getBufIndex(), pcrUndoSpan->getLength(),
                              pcrSpan->getBufIndex()))
        return UT_TRUE;
    // Backward: the text just before, preceding in storage too.
    if (pcrSpan->getPosition() + pcrSpan->getLength() == pcrUndoSpan->getPosition() &&
        m_varset.isContiguous(pcrSpan->getBufIndex(), pcrSpan->getLength(),
                              pcrUndoSpan->getBufIndex()))
        return UT_TRUE;
    return UT_FALSE;
}

UT_Boolean pt_PieceTable::_deleteSpanWithNotify(DocPos dpos, pf_Frag_Text* pft,
                                                unsigned int fragOffset, unsigned int length,
                                                pf_Frag_Strux* pfs, pf_Frag** ppfEnd,
                                                unsigned int* pfragOffsetEnd)
{
    // A zero length deletes and records nothing; the end is the next fragment.
    if (length == 0)
    {
        *ppfEnd = pft->getNext();
        *pfragOffsetEnd = 0;
        return UT_TRUE;
    }
    // The record is made before _deleteSpan, which may free pft; its buffer index points at the
    // first deleted character.
    const unsigned int blockOffset = _blockOffsetOf(pft);
    PX_ChangeRecord_Span* pcr = new PX_ChangeRecord_Span(
        PX_ChangeRecord::CR_DELETE_SPAN, dpos, pft->getIndexAP(),
        m_varset.getBufIndex(pft->getBufIndex(), fragOffset), length, blockOffset + fragOffset);
    _deleteSpan(pft, fragOffset, length, ppfEnd, pfragOffsetEnd);

    // _recordSpanChange is told whether the record may merge with the last undo record.
    _recordSpanChange(pcr, pfs, _canCoalesceDeleteSpan(pcr));
    return UT_TRUE;
}

// Deletes [dpos1, dpos2) after _tweakDeleteSpan adjusts it, copying the starting text's formatting
// to p_AttrProp_Before when given.
UT_Boolean pt_PieceTable::deleteSpan(DocPos dpos1, DocPos dpos2, PP_AttrProp* p_AttrProp_Before)
{
    if (!isEditableRange(dpos1, dpos2))
        return UT_FALSE;
    // An empty range succeeds without change.
    if (dpos1 == dpos2)
        return UT_TRUE;

    // The end as the caller gave it, for the point notification sent before the work.
    const DocPos dposEndAsGiven = dpos2;
    UT_Stack stDelayStruxDelete;
    if (!_tweakDeleteSpan(dpos1, dpos2, stDelayStruxDelete))
        return UT_FALSE;

    // The formatting of the text at the start, for a mark left in an
    // emptied paragraph and for the caller.
    PP_AttrProp apBefore;
    pf_Frag* pf = nullptr;
    unsigned int fragOffset = 0;
    getFragFromPosition(dpos1, &pf, &fragOffset);
    const PP_AttrProp* pAP = nullptr;
    // Only a start inside a text run fills apBefore and p_AttrProp_Before; otherwise apBefore
    // stays default and p_AttrProp_Before untouched.
    if (isText(pf) && getAttrProp(static_cast<pf_Frag_Text*>(pf)->getIndexAP(), &pAP))
    {
        apBefore = *pAP;
        if (p_AttrProp_Before)
            *p_AttrProp_Before = *pAP;
    }

    UT_Boolean bResult;
    // A range inside one fragment with nothing queued is deleted directly, with no glob; otherwise
    // formatting marks go first, then the content, then the queued block marks.
    if (_isSimpleDeleteSpan(dpos1, dpos2) && stDelayStruxDelete.getDepth() == 0)
        bResult = _deleteComplexSpan(dpos1, dpos2);
    else
    {
        beginMultiStepGlob();
        _changePointWithNotify(dposEndAsGiven);
        bResult = _deleteFormatting(dpos1, dpos2);
        if (bResult)
            bResult = _deleteComplexSpan(dpos1, dpos2);
        void* pItem = nullptr;
        while (bResult && stDelayStruxDelete.pop(&pItem))
        {
            pf_Frag_Strux* pfs = static_cast<pf_Frag_Strux*>(pItem);
            // Once the text between has gone, each queued mark sits right before dpos1; its own
            // formatting marks go first.
            const DocPos dposMark = dpos1 - pfs->getLength();
            _deleteFormatting(dposMark, dpos1);
            bResult = _deleteStruxWithNotify(dposMark, pfs, nullptr, nullptr);
        }
        // Afterwards the point is reported at dpos1.
        _changePointWithNotify(dpos1);
        endMultiStepGlob();
    }

    // A paragraph left empty keeps the formatting its text had.
    if (dpos1 > 0)
    {
        pf_Frag* pfBefore = nullptr;
        pf_Frag* pfAt = nullptr;
        getFragFromPosition(dpos1 - 1, &pfBefore, nullptr);
        getFragFromPosition(dpos1, &pfAt, nullptr);
        auto isBoundary = [](const pf_Frag* p) {
            return p && (p->getType() == pf_Frag::FRAG_STRUX ||
                         p->getType() == pf_Frag::FRAG_ENDOFDOC);
        };
        // Structure or end of document on both sides means the paragraph has no content left, so a
        // formatting mark with apBefore is added at dpos1.
        if (isBoundary(pfBefore) && isBoundary(pfAt))
            _insertFmtMarkFragWithNotify(CHANGEFMT_ADD, dpos1, &apBefore);
    }
    return bResult;
}
