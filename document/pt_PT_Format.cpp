// Formatting changes of text, objects and structure marks, with history and
// notification.

#include <algorithm>

#include "pd_Document.h"
#include "pf_Frag.h"
#include "pf_Frag_FmtMark.h"
#include "pf_Frag_Object.h"
#include "pf_Frag_Strux.h"
#include "pf_Frag_Text.h"
#include "pt_PieceTable.h"
#include "px_CR_Object.h"
#include "px_CR_Span.h"
#include "px_CR_Strux.h"

namespace
{
// Null for a null fragment or any fragment that is not a run, so neighbours can be tested without
// a type check.
pf_Frag_Text* asText(pf_Frag* pf)
{
    return (pf && pf->getType() == pf_Frag::FRAG_TEXT) ? static_cast<pf_Frag_Text*>(pf) : nullptr;
}

// A walk's next point: a point at the end of a run is the start of the
// fragment after it.
void normalizeEnd(pf_Frag** ppfEnd, unsigned int* pfragOffsetEnd)
{
    // Offset 0 never moves the point, so a zero-length mark at the point is not skipped. With a
    // run of 5 and offset 7, the point becomes offset 2 of the next fragment.
    while (*ppfEnd && *pfragOffsetEnd > 0 && *pfragOffsetEnd >= (*ppfEnd)->getLength())
    {
        *pfragOffsetEnd -= (*ppfEnd)->getLength();
        *ppfEnd = (*ppfEnd)->getNext();
    }
}
} // namespace

// ------------------------------------------------------------------ text

void pt_PieceTable::_fmtChangeSpan(pf_Frag_Text* pft, unsigned int fragOffset,
                                   unsigned int length, APIndex indexNewAP, pf_Frag** ppfEnd,
                                   unsigned int* pfragOffsetEnd)
{
    // Four cases by where the changed part lies in the run: the whole run, its head, its tail or
    // its middle. Where possible the changed text joins a neighbouring run that already has
    // indexNewAP and whose buffer touches it. Every case sets the point just after the changed
    // text.
    const unsigned int oldLength = pft->getLength();
    const BufIndex bi = pft->getBufIndex();
    pf_Frag_Text* pftPrev = asText(pft->getPrev());
    pf_Frag_Text* pftNext = asText(pft->getNext());
    // The changed text ends in the buffer exactly where the run after it starts, so that run can
    // be extended back over it.
    auto joinsAfter = [&](pf_Frag_Text* pftBefore, BufIndex biFirst, unsigned int n) {
        return pftBefore && pftBefore->getIndexAP() == indexNewAP &&
               m_varset.isContiguous(biFirst, n, pftBefore->getBufIndex());
    };
    // The run before ends in the buffer exactly where the changed text starts, so that run can be
    // extended forward over it.
    auto joinsBefore = [&](pf_Frag_Text* pftAfter, BufIndex biNext) {
        return pftAfter && pftAfter->getIndexAP() == indexNewAP &&
               m_varset.isContiguous(pftAfter->getBufIndex(), pftAfter->getLength(), biNext);
    };

    if (fragOffset == 0 && length == oldLength)
    {
        // The next run is made to start at bi, so it now begins with the changed text.
        if (joinsAfter(pftNext, bi, length))
        {
            // The next run takes the text over; the unlink may join it to
            // the run before as well.
            pftNext->adjustOffsetLength(bi, pftNext->getLength() + length);
            // The end point is length past the point the unlink reports, which is where the moved
            // text now begins.
            pf_Frag* pfEnd = nullptr;
            unsigned int offsetEnd = 0;
            _unlinkFrag(pft, &pfEnd, &offsetEnd);
            delete pft;
            *ppfEnd = pfEnd;
            *pfragOffsetEnd = offsetEnd + length;
        }
        else if (joinsBefore(pftPrev, bi))
        {
            // The unlink reports the point after the removed run, which is the point just past the
            // changed text.
            pftPrev->changeLength(pftPrev->getLength() + length);
            _unlinkFrag(pft, ppfEnd, pfragOffsetEnd);
            delete pft;
        }
        else
        {
            // No neighbour fits, so the run keeps its place and only its index changes.
            pft->setIndexAP(indexNewAP);
            *ppfEnd = pft->getNext();
            *pfragOffsetEnd = 0;
        }
    }
    else if (fragOffset == 0)
    {
        // The head goes to the run before or into a new run in front of pft.
        if (joinsBefore(pftPrev, bi))
            pftPrev->changeLength(pftPrev->getLength() + length);
        else
            m_fragments.insertFrag(pft->getPrev(), new pf_Frag_Text(this, bi, length, indexNewAP));
        // pft keeps the rest: a run of 10 at bi with its first 4 changed becomes 6 characters
        // starting 4 further on.
        pft->adjustOffsetLength(m_varset.getBufIndex(bi, length), oldLength - length);
        *ppfEnd = pft;
        *pfragOffsetEnd = 0;
    }
    else if (fragOffset + length == oldLength)
    {
        // The tail is cut off first: with a run of 10, fragOffset 6 and length 4, pft keeps 6 and
        // the tail is 4 starting 6 on.
        const BufIndex biTail = m_varset.getBufIndex(bi, fragOffset);
        pft->changeLength(fragOffset);
        if (joinsAfter(pftNext, biTail, length))
        {
            pftNext->adjustOffsetLength(biTail, pftNext->getLength() + length);
            *ppfEnd = pftNext;
            *pfragOffsetEnd = length;
        }
        else
        {
            pf_Frag_Text* pftTail = new pf_Frag_Text(this, biTail, length, indexNewAP);
            m_fragments.insertFrag(pft, pftTail);
            *ppfEnd = pftTail->getNext();
            *pfragOffsetEnd = 0;
        }
    }
    else
    {
        // No joining is tried, since the middle's neighbours are pieces of the same run with the
        // old index. With a run of 10, offset 3 and length 4, the pieces are 3 old, 4 new and 3
        // old.
        pf_Frag_Text* pftMiddle =
            new pf_Frag_Text(this, m_varset.getBufIndex(bi, fragOffset), length, indexNewAP);
        pf_Frag_Text* pftRest =
            new pf_Frag_Text(this, m_varset.getBufIndex(bi, fragOffset + length),
                             oldLength - fragOffset - length, pft->getIndexAP());
        pft->changeLength(fragOffset);
        m_fragments.insertFrag(pft, pftMiddle);
        m_fragments.insertFrag(pftMiddle, pftRest);
        *ppfEnd = pftRest;
        *pfragOffsetEnd = 0;
    }
    // A point left at the end of a run becomes the start of the fragment after it.
    normalizeEnd(ppfEnd, pfragOffsetEnd);
}

// Formats length characters of pft from fragOffset and sets the point after them.
UT_Boolean pt_PieceTable::_fmtChangeSpanWithNotify(_PTChangeFmt ptc, pf_Frag_Text* pft,
                                                   unsigned int fragOffset, DocPos dpos,
                                                   unsigned int length, const char** attributes,
                                                   const char** properties, pf_Frag_Strux* pfs,
                                                   pf_Frag** ppfEnd, unsigned int* pfragOffsetEnd)
{
    // An empty part changes nothing and moves on to the next fragment.
    if (length == 0)
    {
        *ppfEnd = pft->getNext();
        *pfragOffsetEnd = 0;
        return UT_TRUE;
    }
    const APIndex indexOldAP = pft->getIndexAP();
    APIndex indexNewAP = 0;
    if (!m_varset.mergeAP(ptc, indexOldAP, attributes, properties, &indexNewAP))
        return UT_FALSE;
    // Same formatting: no record, only the end point, inside the run or at the next fragment.
    if (indexNewAP == indexOldAP)
    {
        if (fragOffset + length == pft->getLength())
        {
            *ppfEnd = pft->getNext();
            *pfragOffsetEnd = 0;
        }
        else
        {
            *ppfEnd = pft;
            *pfragOffsetEnd = fragOffset + length;
        }
        return UT_TRUE;
    }

    // Offset and record are taken before _fmtChangeSpan, which may unlink and free pft. The record
    // keeps the buffer index of the first changed character and its offset in the block.
    const unsigned int blockOffset = _blockOffsetOf(pft);
    PX_ChangeRecord_SpanChange* pcr = new PX_ChangeRecord_SpanChange(
        PX_ChangeRecord::CR_CHANGE_SPAN, dpos, indexOldAP, indexNewAP,
        m_varset.getBufIndex(pft->getBufIndex(), fragOffset), length, blockOffset + fragOffset);
    _fmtChangeSpan(pft, fragOffset, length, indexNewAP, ppfEnd, pfragOffsetEnd);
    // The result of _recordChange is not passed on.
    _recordChange(pcr, pfs);
    return UT_TRUE;
}

// --------------------------------------------------------------- objects

void pt_PieceTable::_fmtChangeObject(pf_Frag_Object* pfo, APIndex indexNewAP)
{
    // Changes only the index; records nothing.
    pfo->setIndexAP(indexNewAP);
}

// The length is not used: an object is formatted as a whole. The next point is always the fragment
// after it.
UT_Boolean pt_PieceTable::_fmtChangeObjectWithNotify(_PTChangeFmt ptc, pf_Frag_Object* pfo,
                                                     unsigned int fragOffset, DocPos dpos,
                                                     unsigned int /*length*/,
                                                     const char** attributes,
                                                     const char** properties, pf_Frag_Strux* pfs,
                                                     pf_Frag** ppfEnd,
                                                     unsigned int* pfragOffsetEnd)
{
    if (!_fmtChangeFragWithNotify(ptc, pfo, attributes, properties, pfs,
                                  [&](APIndex indexOldAP, APIndex indexNewAP) {
                                      return new PX_ChangeRecord_ObjectChange(
                                          PX_ChangeRecord::CR_CHANGE_OBJECT, dpos, indexOldAP,
                                          indexNewAP, pfo->getObjectType(),
                                          _blockOffsetOf(pfo) + fragOffset);
                                  }))
        return UT_FALSE;
    *ppfEnd = pfo->getNext();
    *pfragOffsetEnd = 0;
    return UT_TRUE;
}

// ------------------------------------------------------------- the walks

UT_Boolean pt_PieceTable::changeSpanFmt(_PTChangeFmt ptc, DocPos dpos1, DocPos dpos2,
                                        const char** attributes, const char** properties)
{
    // Only add, remove and add-style are accepted, and only over an editable range.
    if (!isEditableRange(dpos1, dpos2) ||
        (ptc != CHANGEFMT_ADD && ptc != CHANGEFMT_REMOVE && ptc != CHANGEFMT_ADDSTYLE))
        return UT_FALSE;

    if (dpos1 == dpos2)
    {
        // Formatting for text still to be typed: a mark that alone does not
        // make the document dirty.
        PX_ChangeRecord* pcrBefore = nullptr;
        // The newest undo record before and after shows whether the insert recorded anything. If
        // it did, that record is marked non-persistent and the save position moves one on, so the
        // mark alone does not count as an unsaved change.
        m_history.getUndo(&pcrBefore);
        const UT_Boolean bResult =
            _insertFmtMarkFragWithNotify(ptc, dpos1, attributes, properties);
        PX_ChangeRecord* pcrAfter = nullptr;
        if (m_history.getUndo(&pcrAfter) && pcrAfter != pcrBefore)
        {
            pcrAfter->setPersistance(UT_FALSE);
            m_history.setSavePosition(m_history.getSavePosition() + 1);
        }
        return bResult;
    }

    pf_Frag* pf1 = nullptr;
    pf_Frag* pf2 = nullptr;
    unsigned int fragOffset1 = 0;
    unsigned int fragOffset2 = 0;
    getFragsFromPositions(dpos1, dpos2, &pf1, &fragOffset1, &pf2, &fragOffset2);
    // A change that spans more than one fragment has its steps bracketed in one glob.
    const bool bGlob = pf1 != pf2;
    if (bGlob)
        _beginLazyMultiStepGlob();

    pf_Frag* pf = pf1;
    unsigned int fragOffset = fragOffset1;
    pf_Frag_Strux* pfsContainer = nullptr;
    DocPos dpos = dpos1;
    // Every position counts, structure marks included, so remaining reaches 0 exactly at dpos2.
    unsigned int remaining = dpos2 - dpos1;
    UT_Boolean bResult = UT_TRUE;
    while (bResult && remaining > 0)
    {
        // Running into the end of the document, or off the list, with positions left fails the
        // change; the glob is still closed.
        if (!pf || pf->getType() == pf_Frag::FRAG_ENDOFDOC)
        {
            bResult = UT_FALSE;
            break;
        }
        // The rest of the fragment or what is left of the range, whichever is less.
        const unsigned int step = std::min(pf->getLength() - fragOffset, remaining);
        // A structure mark is not reformatted here; it becomes the container recorded for the
        // content after it, and its length still counts.
        if (pf->getType() == pf_Frag::FRAG_STRUX)
        {
            pfsContainer = static_cast<pf_Frag_Strux*>(pf);
            pf = pf->getNext();
            fragOffset = 0;
        }
        else
        {
            // The container is looked up from the position only when the range starts inside a
            // block.
            if (!pfsContainer)
                _getStruxFromPosition(dpos, &pfsContainer);
            switch (pf->getType())
            {
            case pf_Frag::FRAG_TEXT:
                bResult = _fmtChangeSpanWithNotify(ptc, static_cast<pf_Frag_Text*>(pf),
                                                   fragOffset, dpos, step, attributes,
                                                   properties, pfsContainer, &pf, &fragOffset);
                break;
            case pf_Frag::FRAG_OBJECT:
                bResult = _fmtChangeObjectWithNotify(ptc, static_cast<pf_Frag_Object*>(pf),
                                                     fragOffset, dpos, step, attributes,
                                                     properties, pfsContainer, &pf, &fragOffset);
                break;
            // A mark has length 0, so its step is 0 and remaining stays as it was.
            default: // a formatting mark
                bResult = _fmtChangeFmtMarkWithNotify(ptc, static_cast<pf_Frag_FmtMark*>(pf),
                                                      dpos, attributes, properties, pfsContainer,
                                                      &pf, &fragOffset);
                break;
            }
        }
        dpos += step;
        remaining -= step;
    }
    // The glob is closed on failure as well as on success.
    if (bGlob)
        _endLazyMultiStepGlob();
    return bResult;
}

// ------------------------------------------------------- structure marks

void pt_PieceTable::_fmtChangeStrux(pf_Frag_Strux* pfs, APIndex indexNewAP)
{
    // Changes only the index; records nothing.
    pfs->setIndexAP(indexNewAP);
}

// The structure mark is its own container. The record's position is the one just past it, so a
// mark of length 1 at 10 gives 11.
UT_Boolean pt_PieceTable::_fmtChangeStruxWithNotify(_PTChangeFmt ptc, pf_Frag_Strux* pfs,
                                                    const char** attributes,
                                                    const char** properties)
{
    return _fmtChangeFragWithNotify(ptc, pfs, attributes, properties, pfs,
                                    [&](APIndex indexOldAP, APIndex indexNewAP) {
                                        return new PX_ChangeRecord_StruxChange(
                                            PX_ChangeRecord::CR_CHANGE_STRUX,
                                            getFragPosition(pfs) + pfs->getLength(), indexOldAP,
                                            indexNewAP);
                                    });
}

UT_Boolean pt_PieceTable::changeStruxFmt(_PTChangeFmt ptc, DocPos dpos1, DocPos dpos2,
                                         const char** attributes, const char** properties,
                                         _PTStruxType pts)
{
    if (!isEditableRange(dpos1, dpos2) ||
        (ptc != CHANGEFMT_ADD && ptc != CHANGEFMT_REMOVE && ptc != CHANGEFMT_ADDSTYLE))
        return UT_FALSE;
    pf_Frag_Strux* pfsFirst = nullptr;
    pf_Frag_Strux* pfsLast = nullptr;
    // Each end must lie in a structure mark of type pts; otherwise nothing changes.
    if (!_getStruxOfTypeFromPosition(dpos1, pts, &pfsFirst) ||
        !_getStruxOfTypeFromPosition(dpos2, pts, &pfsLast))
        return UT_FALSE;

    // A style change is always globbed, even in one block, because it changes the mark and all of
    // its content.
    const bool bGlob = ptc == CHANGEFMT_ADDSTYLE || pfsFirst != pfsLast;
    if (bGlob)
        _beginLazyMultiStepGlob();
    const UT_Boolean bResult =
        ptc == CHANGEFMT_ADDSTYLE
            ? _fmtChangeStyleWalk(pfsFirst, pfsLast, attributes, properties, pts)
            : _fmtChangeStruxWalk(ptc, pfsFirst, pfsLast, attributes, properties, pts);
    if (bGlob)
        _endLazyMultiStepGlob();
    return bResult;
}

// Changes each structure mark of type pts from pfsFirst through pfsLast, skipping the others. It
// fails if the document ends or the list runs out before pfsLast.
UT_Boolean pt_PieceTable::_fmtChangeStruxWalk(_PTChangeFmt ptc, pf_Frag_Strux* pfsFirst,
                                              pf_Frag_Strux* pfsLast, const char** attributes,
                                              const char** properties, _PTStruxType pts)
{
    for (pf_Frag* pf = pfsFirst; pf; pf = pf->getNext())
    {
        if (pf->getType() == pf_Frag::FRAG_ENDOFDOC)
            return UT_FALSE;
        if (pf->getType() == pf_Frag::FRAG_STRUX &&
            static_cast<pf_Frag_Strux*>(pf)->getStruxType() == pts &&
            !_fmtChangeStruxWithNotify(ptc, static_cast<pf_Frag_Strux*>(pf), attributes,
                                       properties))
            return UT_FALSE;
        if (pf == pfsLast)
            return UT_TRUE;
    }
    return UT_FALSE;
}

// A style applied to paragraphs replaces the properties of everything in
// them: the marks get the style, their content loses its own properties.
UT_Boolean pt_PieceTable::_fmtChangeStyleWalk(pf_Frag_Strux* pfsFirst, pf_Frag_Strux* pfsLast,
                                              const char** attributes, const char** properties,
                                              _PTStruxType pts)
{
    // Positions are counted from pfsFirst so each content record carries its place.
    DocPos dpos = getFragPosition(pfsFirst);
    pf_Frag_Strux* pfsContainer = pfsFirst;
    bool bPastLast = false;
    pf_Frag* pf = pfsFirst;
    unsigned int fragOffset = 0;
    while (pf && pf->getType() != pf_Frag::FRAG_ENDOFDOC)
    {
        // For a mark this is 0; for a structure mark, its length.
        const unsigned int step = pf->getLength() - fragOffset;
        UT_Boolean bResult = UT_TRUE;
        switch (pf->getType())
        {
        case pf_Frag::FRAG_STRUX:
        {
            // The first structure mark after pfsLast ends the walk, so pfsLast's own content is
            // restyled too.
            if (bPastLast)
                return UT_TRUE;
            pf_Frag_Strux* pfs = static_cast<pf_Frag_Strux*>(pf);
            if (pfs->getStruxType() == pts)
                bResult = _fmtChangeStruxWithNotify(CHANGEFMT_ADDSTYLE, pfs, attributes,
                                                    properties);
            bPastLast = pfs == pfsLast;
            pfsContainer = pfs;
            pf = pf->getNext();
            fragOffset = 0;
            break;
        }
        case pf_Frag::FRAG_TEXT:
            // No attributes or properties are passed: CHANGEFMT_ADDSTYLE alone decides what the
            // merge does with the run's formatting.
            bResult = _fmtChangeSpanWithNotify(CHANGEFMT_ADDSTYLE, static_cast<pf_Frag_Text*>(pf),
                                               fragOffset, dpos, step, nullptr, nullptr,
                                               pfsContainer, &pf, &fragOffset);
            break;
        case pf_Frag::FRAG_OBJECT:
            bResult = _fmtChangeObjectWithNotify(CHANGEFMT_ADDSTYLE,
                                                 static_cast<pf_Frag_Object*>(pf), fragOffset,
                                                 dpos, step, nullptr, nullptr, pfsContainer, &pf,
                                                 &fragOffset);
            break;
        case pf_Frag::FRAG_FMTMARK:
            bResult = _fmtChangeFmtMarkWithNotify(CHANGEFMT_ADDSTYLE,
                                                  static_cast<pf_Frag_FmtMark*>(pf), dpos,
                                                  nullptr, nullptr, pfsContainer, &pf,
                                                  &fragOffset);
            break;
        default:
            // Any other fragment type stops the walk with a failure.
            return UT_FALSE;
        }
        if (!bResult)
            return UT_FALSE;
        // Each helper has already moved pf and fragOffset to the next point; only the position is
        // advanced here.
        dpos += step;
    }
    return UT_TRUE;
}
