// The content of one document: a list of fragments pointing into the text
// and formatting storage, the change history, the styles and the state of
// the document (being created, loaded or edited).
#ifndef LEKVANO_PT_PIECETABLE_H
#define LEKVANO_PT_PIECETABLE_H

#include "pf_Fragments.h"
#include "pt_Types.h"
#include "pt_VarSet.h"
#include "px_ChangeHistory.h"
#include "ut_alphahash.h"
#include "ut_types.h"

class PD_Document;
class PD_Style;
class PL_Listener;
class PP_AttrProp;
class PX_ChangeRecord;
class PX_ChangeRecord_Span;
class UT_GrowBuf;
class UT_Stack;
class UT_Vector;
class pf_Frag;
class pf_Frag_FmtMark;
class pf_Frag_Object;
class pf_Frag_Strux;
class pf_Frag_Text;

class pt_PieceTable
{
public:
    explicit pt_PieceTable(PD_Document* pDocument);
    ~pt_PieceTable();
    pt_PieceTable(const pt_PieceTable&) = delete;
    pt_PieceTable& operator=(const pt_PieceTable&) = delete;

    void setPieceTableState(_PTState pts);
    _PTState getPieceTableState() const { return m_pts; }
    PD_Document* getDocument() const { return m_pDocument; }

    // Load-time appends (loading state only); they write no history and
    // notify nobody.
    UT_Boolean appendStrux(_PTStruxType pts, const char** attributes);
    UT_Boolean appendFmt(const char** attributes);
    UT_Boolean appendFmt(const UT_Vector* pVecAttributes);
    UT_Boolean appendSpan(const UT_UCS2Char* p, unsigned int length);
    UT_Boolean appendObject(_PTObjectType pto, const char** attributes);
    // Room for length more characters of text, so that the appends of a
    // whole file grow the text store once.
    UT_Boolean reserveText(unsigned int length);

    // Walks.  UT_FALSE when the listener stopped the walk.
    UT_Boolean tellListener(PL_Listener* pListener);
    UT_Boolean addListener(PL_Listener* pListener, ListenerId listenerId);
    UT_Boolean tellListenerSubset(PL_Listener* pListener, PD_DocumentRange* pDocRange);

    // Styles.
    UT_Boolean appendStyle(const char** attributes);
    UT_Boolean getStyle(const char* szName, PD_Style** ppStyle) const;
    UT_Boolean enumStyles(unsigned int k, const char** pszName, const PD_Style** ppStyle) const;

    // Editing (editing state only).  Every position must lie inside the
    // document's text bounds (getBounds); a call outside them, or before the
    // document is editable, fails with UT_FALSE and changes nothing.
    UT_Boolean insertSpan(DocPos dpos, const UT_UCS2Char* p, unsigned int length);
    UT_Boolean deleteSpan(DocPos dpos1, DocPos dpos2, PP_AttrProp* p_AttrProp_Before);
    UT_Boolean insertObject(DocPos dpos, _PTObjectType pto, const char** attributes,
                            const char** properties);
    UT_Boolean insertStrux(DocPos dpos, _PTStruxType pts);
    UT_Boolean changeSpanFmt(_PTChangeFmt ptc, DocPos dpos1, DocPos dpos2,
                             const char** attributes, const char** properties);
    UT_Boolean changeStruxFmt(_PTChangeFmt ptc, DocPos dpos1, DocPos dpos2,
                              const char** attributes, const char** properties,
                              _PTStruxType pts);
    // True when dpos1..dpos2 lies inside the text bounds of an editable
    // document.
    UT_Boolean isEditableRange(DocPos dpos1, DocPos dpos2) const;
    // Where content pasted at dpos goes, so that it lands in a paragraph:
    // dpos itself inside one; from a position that no paragraph holds
    // (before the first marks, between a section mark and its first
    // paragraph) the start of the paragraph that follows, or the end of the
    // one before when none follows.  UT_FALSE past the end, where no
    // paragraph is near, or when the document is not editable.
    UT_Boolean getPastePosition(DocPos dpos, DocPos* pPaste) const;

    // Groups of records that undo and redo treat as one step.
    void beginMultiStepGlob();
    void endMultiStepGlob();
    void beginUserAtomicGlob();
    void endUserAtomicGlob();
    UT_Boolean undoCmd();
    UT_Boolean redoCmd();
    void clearIfAtFmtMark(DocPos dpos);

    // History.
    UT_Boolean canDo(UT_Boolean bUndo) const;
    UT_Boolean isDirty() const;
    void setClean();

    // Reading.
    UT_Boolean getAttrProp(APIndex indexAP, const PP_AttrProp** ppAP) const;
    const UT_UCS2Char* getPointer(BufIndex bi) const;
    DocPos getFragPosition(const pf_Frag* pfToFind) const;
    DocPos getStruxPosition(StruxHandle sdh) const;
    UT_Boolean getBounds(UT_Boolean bEnd, DocPos& docPos) const;
    UT_Boolean getFragFromPosition(DocPos docPos, pf_Frag** ppf, unsigned int* pFragOffset) const;
    UT_Boolean getFragsFromPositions(DocPos dPos1, DocPos dPos2, pf_Frag** ppf1,
                                     unsigned int* pOffset1, pf_Frag** ppf2,
                                     unsigned int* pOffset2) const;
    UT_Boolean getStruxFromPosition(ListenerId listenerId, DocPos docPos,
                                    FmtHandle* psfh) const;
    UT_Boolean getStruxOfTypeFromPosition(ListenerId listenerId, DocPos docPos,
                                          _PTStruxType pts, FmtHandle* psfh) const;
    UT_Boolean getSpanAttrProp(StruxHandle sdh, unsigned int offset, UT_Boolean bLeftSide,
                               const PP_AttrProp** ppAP) const;
    UT_Boolean getSpanPtr(StruxHandle sdh, unsigned int offset, const UT_UCS2Char** ppSpan,
                          unsigned int* pLength) const;
    UT_Boolean getBlockBuf(StruxHandle sdh, UT_GrowBuf* pgbCharWidths) const;

    // Helpers shared with the walks and the editing operations.
    // A text run in the list changed its length (it was oldLength).
    void _fragLengthChanged(pf_Frag* pf, unsigned int oldLength)
    {
        m_fragments.lengthChanged(pf, oldLength);
    }
    UT_Boolean _getStruxFromPosition(DocPos docPos, pf_Frag_Strux** ppfs) const;
    UT_Boolean _getStruxOfTypeFromPosition(DocPos dpos, _PTStruxType pts,
                                           pf_Frag_Strux** ppfs) const;
    UT_Boolean _getStruxFromFrag(pf_Frag* pfStart, pf_Frag_Strux** ppfs) const;
    unsigned int _computeBlockOffset(pf_Frag_Strux* pfs, pf_Frag* pfTarget) const;
    UT_Boolean _struxHasContent(pf_Frag_Strux* pfs) const;
    UT_Boolean _getSpanAttrPropHelper(pf_Frag* pf, const PP_AttrProp** ppAP) const;
    void _unlinkFrag(pf_Frag* pf, pf_Frag** ppfEnd, unsigned int* pfragOffsetEnd);
    UT_Boolean _changePointWithNotify(DocPos dpos);

    // Fragment-level steps of the edits; undo and redo replay them.  The
    // steps that remove or split fragments report where a walk goes on
    // (ppfEnd, pfragOffsetEnd: null when nothing follows).
    APIndex _chooseIndexAP(pf_Frag* pf, unsigned int fragOffset) const;
    UT_Boolean _insertSpan(pf_Frag* pf, BufIndex bi, unsigned int fragOffset,
                           unsigned int length, APIndex indexAP);
    UT_Boolean _canCoalesceInsertSpan(const PX_ChangeRecord_Span* pcrSpan) const;
    UT_Boolean _tweakDeleteSpan(DocPos& dpos1, DocPos& dpos2, UT_Stack& stDelayStruxDelete) const;
    UT_Boolean _tweakDeleteSpanOnce(DocPos& dpos1, DocPos& dpos2,
                                    UT_Stack& stDelayStruxDelete) const;
    UT_Boolean _isSimpleDeleteSpan(DocPos dpos1, DocPos dpos2) const;
    UT_Boolean _deleteFormatting(DocPos dpos1, DocPos dpos2);
    UT_Boolean _deleteComplexSpan(DocPos dpos1, DocPos dpos2);
    UT_Boolean _deleteSpanWithNotify(DocPos dpos, pf_Frag_Text* pft, unsigned int fragOffset,
                                     unsigned int length, pf_Frag_Strux* pfs,
                                     pf_Frag** ppfEnd, unsigned int* pfragOffsetEnd);
    void _deleteSpan(pf_Frag_Text* pft, unsigned int fragOffset, unsigned int length,
                     pf_Frag** ppfEnd, unsigned int* pfragOffsetEnd);
    UT_Boolean _canCoalesceDeleteSpan(const PX_ChangeRecord_Span* pcrSpan) const;

    // Puts pfNew before pf at offset 0, after it at its end, and between
    // the two halves of a text run inside it.
    void _insertFragAt(pf_Frag* pf, unsigned int fragOffset, pf_Frag* pfNew);
    pf_Frag_Object* _createObject(_PTObjectType pto, APIndex indexAP);
    void _insertObject(pf_Frag* pf, unsigned int fragOffset, pf_Frag_Object* pfo);
    UT_Boolean _deleteObjectWithNotify(DocPos dpos, pf_Frag_Object* pfo,
                                       unsigned int fragOffset, unsigned int length,
                                       pf_Frag_Strux* pfs, pf_Frag** ppfEnd,
                                       unsigned int* pfragOffsetEnd);
    void _deleteObject(pf_Frag_Object* pfo, pf_Frag** ppfEnd, unsigned int* pfragOffsetEnd);

    pf_Frag_Strux* _createStrux(_PTStruxType pts, APIndex indexAP);
    void _insertStrux(pf_Frag* pf, unsigned int fragOffset, pf_Frag_Strux* pfsNew);
    UT_Boolean _deleteStruxWithNotify(DocPos dpos, pf_Frag_Strux* pfs, pf_Frag** ppfEnd,
                                      unsigned int* pfragOffsetEnd);
    UT_Boolean _unlinkStrux(pf_Frag_Strux* pfs, pf_Frag** ppfEnd, unsigned int* pfragOffsetEnd);
    UT_Boolean _unlinkStrux_Block(pf_Frag_Strux* pfs, pf_Frag** ppfEnd,
                                  unsigned int* pfragOffsetEnd);
    UT_Boolean _unlinkStrux_Section(pf_Frag_Strux* pfs, pf_Frag** ppfEnd,
                                    unsigned int* pfragOffsetEnd);

    UT_Boolean _fmtChangeSpanWithNotify(_PTChangeFmt ptc, pf_Frag_Text* pft,
                                        unsigned int fragOffset, DocPos dpos,
                                        unsigned int length, const char** attributes,
                                        const char** properties, pf_Frag_Strux* pfs,
                                        pf_Frag** ppfEnd, unsigned int* pfragOffsetEnd);
    void _fmtChangeSpan(pf_Frag_Text* pft, unsigned int fragOffset, unsigned int length,
                        APIndex indexNewAP, pf_Frag** ppfEnd, unsigned int* pfragOffsetEnd);
    UT_Boolean _fmtChangeObjectWithNotify(_PTChangeFmt ptc, pf_Frag_Object* pfo,
                                          unsigned int fragOffset, DocPos dpos,
                                          unsigned int length, const char** attributes,
                                          const char** properties, pf_Frag_Strux* pfs,
                                          pf_Frag** ppfEnd, unsigned int* pfragOffsetEnd);
    void _fmtChangeObject(pf_Frag_Object* pfo, APIndex indexNewAP);
    UT_Boolean _fmtChangeStruxWithNotify(_PTChangeFmt ptc, pf_Frag_Strux* pfs,
                                         const char** attributes, const char** properties);
    void _fmtChangeStrux(pf_Frag_Strux* pfs, APIndex indexNewAP);
    UT_Boolean _fmtChangeStruxWalk(_PTChangeFmt ptc, pf_Frag_Strux* pfsFirst,
                                   pf_Frag_Strux* pfsLast, const char** attributes,
                                   const char** properties, _PTStruxType pts);
    UT_Boolean _fmtChangeStyleWalk(pf_Frag_Strux* pfsFirst, pf_Frag_Strux* pfsLast,
                                   const char** attributes, const char** properties,
                                   _PTStruxType pts);

    UT_Boolean _insertFmtMarkFragWithNotify(_PTChangeFmt ptc, DocPos dpos,
                                            const char** attributes, const char** properties);
    UT_Boolean _insertFmtMarkFragWithNotify(_PTChangeFmt ptc, DocPos dpos, PP_AttrProp* p_AttrProp);
    void _insertFmtMark(pf_Frag* pf, unsigned int fragOffset, pf_Frag_FmtMark* pffm);
    UT_Boolean _insertFmtMarkAfterBlockWithNotify(pf_Frag_Strux* pfsBlock, DocPos dpos,
                                                  APIndex indexAP);
    UT_Boolean _deleteFmtMarkWithNotify(DocPos dpos, pf_Frag_FmtMark* pffm, pf_Frag_Strux* pfs,
                                        pf_Frag** ppfEnd, unsigned int* pfragOffsetEnd);
    void _deleteFmtMark(pf_Frag_FmtMark* pffm, pf_Frag** ppfEnd, unsigned int* pfragOffsetEnd);
    UT_Boolean _fmtChangeFmtMarkWithNotify(_PTChangeFmt ptc, pf_Frag_FmtMark* pffm, DocPos dpos,
                                           const char** attributes, const char** properties,
                                           pf_Frag_Strux* pfs, pf_Frag** ppfEnd,
                                           unsigned int* pfragOffsetEnd);
    void _fmtChangeFmtMark(pf_Frag_FmtMark* pffm, APIndex indexNewAP);
    // The step the format changes of a mark, an object and a format mark
    // share: merges the change into the fragment's attributes (UT_FALSE when
    // that fails) and, when they differ, records the change record that
    // makeRecord(indexOldAP, indexNewAP) builds and gives the fragment the
    // new attributes.
    template <class Frag, class MakeRecord>
    UT_Boolean _fmtChangeFragWithNotify(_PTChangeFmt ptc, Frag* pf, const char** attributes,
                                        const char** properties, pf_Frag_Strux* pfs,
                                        MakeRecord makeRecord)
    {
        const APIndex indexOldAP = pf->getIndexAP();
        APIndex indexNewAP = 0;
        if (!m_varset.mergeAP(ptc, indexOldAP, attributes, properties, &indexNewAP))
            return UT_FALSE;
        if (indexNewAP == indexOldAP)
            return UT_TRUE;
        PX_ChangeRecord* pcr = makeRecord(indexOldAP, indexNewAP);
        pf->setIndexAP(indexNewAP);
        _recordChange(pcr, pfs);
        return UT_TRUE;
    }
    UT_Boolean _computeFmtMarkForNewBlock(pf_Frag_Strux* pfsNewBlock, pf_Frag* pf,
                                          unsigned int fragOffset, APIndex* pFmtMarkAP) const;
    UT_Boolean _lastUndoIsThisFmtMark(DocPos dpos) const;

    UT_Boolean _doTheDo(const PX_ChangeRecord* pcr, UT_Boolean bUndo);
    // The parts of _doTheDo, by the kind of fragment a record is about.
    UT_Boolean _replaySpan(const PX_ChangeRecord* pcr);
    UT_Boolean _replayStrux(const PX_ChangeRecord* pcr);
    UT_Boolean _replayObject(const PX_ChangeRecord* pcr);
    UT_Boolean _replayFmtMark(const PX_ChangeRecord* pcr);
    // Records a group marker (GlobFlags) and tells the listeners.
    void _addGlob(UT_Byte flags);
    // Records an edit step and tells the listeners with pfs; a record the
    // history cannot take is deleted (UT_FALSE).
    UT_Boolean _recordChange(PX_ChangeRecord* pcr, pf_Frag_Strux* pfs);
    // Records a text step as _recordChange does, or, when bCoalesce says it
    // continues the last step, merges it into that one and tells the
    // listeners of it alone.
    UT_Boolean _recordSpanChange(PX_ChangeRecord_Span* pcr, pf_Frag_Strux* pfs,
                                 UT_Boolean bCoalesce);
    // The block offset of pf: from the mark before it (0 with none).
    unsigned int _blockOffsetOf(pf_Frag* pf) const;
    // Adds a record of an edit step to the history, opening first a group
    // that waits for its first record.
    UT_Boolean _addChangeRecord(PX_ChangeRecord* pcr);
    // A group that is recorded only once a step in it records something,
    // so that a change which changes nothing leaves no trace.
    void _beginLazyMultiStepGlob();
    void _endLazyMultiStepGlob();

    UT_Boolean _tellAndMaybeAddListener(PL_Listener* pListener, ListenerId listenerId,
                                        UT_Boolean bAdd);
    UT_Boolean _loadBuiltinStyles();
    UT_Boolean _createBuiltinStyle(const char* szName, const char** attributes);

protected:
    UT_Boolean _addStyle(const char* szName, PD_Style* pStyle);
    void _destroyStyles();

    _PTState m_pts;
    pt_VarSet m_varset;
    px_ChangeHistory m_history;
    pf_Fragments m_fragments;
    UT_AlphaHashTable m_hashStyles; // name -> PD_Style*, owned
    APIndex m_loading_indexAP;      // formatting of load-time text
    PD_Document* m_pDocument;
    bool m_bGlobPending = false; // a lazy group waits for its first record
    bool m_bGlobOpened = false;  // a lazy group has recorded its start
};

#endif
