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
class UT_GrowBuf;
class UT_Vector;
class pf_Frag;
class pf_Frag_Strux;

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

    // Walks.  UT_FALSE when the listener stopped the walk.
    UT_Boolean tellListener(PL_Listener* pListener);
    UT_Boolean addListener(PL_Listener* pListener, ListenerId listenerId);
    UT_Boolean tellListenerSubset(PL_Listener* pListener, PD_DocumentRange* pDocRange);

    // Styles.
    UT_Boolean appendStyle(const char** attributes);
    UT_Boolean getStyle(const char* szName, PD_Style** ppStyle) const;
    UT_Boolean enumStyles(unsigned int k, const char** pszName, const PD_Style** ppStyle) const;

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
    UT_Boolean _getStruxFromPosition(DocPos docPos, pf_Frag_Strux** ppfs) const;
    UT_Boolean _getStruxOfTypeFromPosition(DocPos dpos, _PTStruxType pts,
                                           pf_Frag_Strux** ppfs) const;
    UT_Boolean _getStruxFromFrag(pf_Frag* pfStart, pf_Frag_Strux** ppfs) const;
    unsigned int _computeBlockOffset(pf_Frag_Strux* pfs, pf_Frag* pfTarget) const;
    UT_Boolean _struxHasContent(pf_Frag_Strux* pfs) const;
    UT_Boolean _getSpanAttrPropHelper(pf_Frag* pf, const PP_AttrProp** ppAP) const;
    void _unlinkFrag(pf_Frag* pf, pf_Frag** ppfEnd, unsigned int* pfragOffsetEnd);
    UT_Boolean _changePointWithNotify(DocPos dpos);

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
};

#endif
