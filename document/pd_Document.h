// The document the rest of the system holds: loads itself through the
// importer registry, saves itself through the exporter registry, owns the
// piece table with its content, keeps the listeners that observe it and the
// named data items (picture bytes) that image objects refer to.
//
// Until readFromFile or newDocument has made the piece table, every call
// that needs it reports failure (UT_FALSE, a null pointer or position 0).
#ifndef LEKVANO_PD_DOCUMENT_H
#define LEKVANO_PD_DOCUMENT_H

#include "ie_types.h"
#include "pt_Types.h"
#include "ut_alphahash.h"
#include "ut_types.h"
#include "ut_vector.h"
#include "xad_Document.h"

class PD_Style;
class PL_Listener;
class PP_AttrProp;
class PX_ChangeRecord;
class UT_ByteBuf;
class UT_GrowBuf;
class pf_Frag_Strux;
class pt_PieceTable;

class PD_Document : public AD_Document
{
public:
    PD_Document();
    ~PD_Document() override;

    _IEFileType getLastType() const override { return m_lastSavedAsType; }
    // A document is loaded or made fresh once: a second call is refused
    // with STATUS_FAILED.
    StatusCode readFromFile(const char* szFilename, int ieft) override;
    StatusCode newDocument() override;
    UT_Boolean isDirty() const override;
    UT_Boolean canDo(UT_Boolean bUndo) const override;
    UT_Boolean undoCmd(unsigned int repeatCount) override;
    UT_Boolean redoCmd(unsigned int repeatCount) override;
    StatusCode saveAs(const char* szFilename, int ieft) override;
    StatusCode save() override;

    const char* getFileName() const { return m_szFilename; }
    void _setClean();

    // Load-time appends.
    UT_Boolean appendStrux(_PTStruxType pts, const char** attributes);
    UT_Boolean appendFmt(const char** attributes);
    UT_Boolean appendFmt(const UT_Vector* pVecAttributes);
    UT_Boolean appendSpan(const UT_UCS2Char* p, unsigned int length);
    UT_Boolean appendObject(_PTObjectType pto, const char** attributes);
    // Room for length more characters of text, as a file announces them.
    UT_Boolean reserveText(unsigned int length);

    // Walks; UT_FALSE when the listener stopped the walk.
    UT_Boolean tellListener(PL_Listener* pListener);
    UT_Boolean tellListenerSubset(PL_Listener* pListener, PD_DocumentRange* pDocRange);

    // Styles.
    UT_Boolean appendStyle(const char** attributes);
    UT_Boolean getStyle(const char* szName, PD_Style** ppStyle) const;
    UT_Boolean enumStyles(unsigned int k, const char** pszName, const PD_Style** ppStyle) const;

    // Editing (of an editable document only; a position outside the
    // text bounds fails with UT_FALSE and changes nothing).  insertSpan with
    // formatting first puts a formatting mark with it at the position, so
    // the text takes it.
    UT_Boolean insertSpan(DocPos dpos, const UT_UCS2Char* p, unsigned int length,
                          PP_AttrProp* p_AttrProp = nullptr);
    UT_Boolean deleteSpan(DocPos dpos1, DocPos dpos2, PP_AttrProp* p_AttrProp_Before);
    UT_Boolean insertObject(DocPos dpos, _PTObjectType pto, const char** attributes,
                            const char** properties);
    UT_Boolean insertStrux(DocPos dpos, _PTStruxType pts);
    // Where content pasted at dpos goes so that it lands inside a paragraph;
    // UT_FALSE where nothing may be pasted (past the end, for one).
    UT_Boolean getPastePosition(DocPos dpos, DocPos* pPaste) const;
    UT_Boolean changeSpanFmt(_PTChangeFmt ptc, DocPos dpos1, DocPos dpos2,
                             const char** attributes, const char** properties);
    UT_Boolean changeStruxFmt(_PTChangeFmt ptc, DocPos dpos1, DocPos dpos2,
                              const char** attributes, const char** properties,
                              _PTStruxType pts);
    // A user-atomic group is undone and redone as one step.
    void beginUserAtomicGlob();
    void endUserAtomicGlob();
    void clearIfAtFmtMark(DocPos dpos);

    // Reading the content.
    UT_Boolean getAttrProp(APIndex indexAP, const PP_AttrProp** ppAP) const;
    const UT_UCS2Char* getPointer(BufIndex bi) const;
    UT_Boolean getSpanPtr(StruxHandle sdh, unsigned int offset, const UT_UCS2Char** ppSpan,
                          unsigned int* pLength) const;
    UT_Boolean getBlockBuf(StruxHandle sdh, UT_GrowBuf* pgbCharWidths) const;
    UT_Boolean getBounds(UT_Boolean bEnd, DocPos& docPos) const;
    DocPos getStruxPosition(StruxHandle sdh) const;
    UT_Boolean getSpanAttrProp(StruxHandle sdh, unsigned int offset, UT_Boolean bLeftSide,
                               const PP_AttrProp** ppAP) const;
    UT_Boolean getStruxFromPosition(ListenerId listenerId, DocPos docPos,
                                    FmtHandle* psfh) const;
    UT_Boolean getStruxOfTypeFromPosition(ListenerId listenerId, DocPos docPos,
                                          _PTStruxType pts, FmtHandle* psfh) const;

    // Listeners.  addListener walks the document for the new listener,
    // storing the handle it gives each structure mark.
    UT_Boolean addListener(PL_Listener* pListener, ListenerId* pListenerId);
    UT_Boolean removeListener(ListenerId listenerId);
    UT_Boolean signalListeners(unsigned int iSignal) const;
    UT_Boolean notifyListeners(pf_Frag_Strux* pfs, const PX_ChangeRecord* pcr) const;
    UT_Boolean notifyListeners(pf_Frag_Strux* pfs, pf_Frag_Strux* pfsNew,
                               const PX_ChangeRecord* pcr) const;
    static void s_BindHandles(StruxHandle sdhNew, ListenerId lid, FmtHandle sfhNew);

    // Data items.  The document keeps its own copy of the bytes and, once
    // createDataItem succeeds, owns the token (released with free(), so
    // producers allocate it with malloc or strdup); when it fails, the token
    // is still the caller's.  A handle stays valid only until the next data
    // item is created.
    UT_Boolean createDataItem(const char* szName, UT_Boolean bBase64,
                              const UT_ByteBuf* pByteBuf, void* pToken, void** ppHandle);
    UT_Boolean getDataItemDataByName(const char* szName, const UT_ByteBuf** ppByteBuf,
                                     void** ppToken, void** ppHandle) const;
    UT_Boolean getDataItemData(void* pHandle, const char** pszName,
                               const UT_ByteBuf** ppByteBuf, void** ppToken) const;
    UT_Boolean setDataItemToken(void* pHandle, void* pToken);
    // In case-insensitive alphabetical order of the names.
    UT_Boolean enumDataItems(unsigned int k, void** ppHandle, const char** pszName,
                             const UT_ByteBuf** ppByteBuf, void** ppToken) const;

protected:
    struct _dataItemPair
    {
        UT_ByteBuf* pBuf;
        void* pToken;
    };

    void _destroyDataItemData();
    UT_Boolean _hasDataItemIgnoringCase(const char* szName) const;
    // Writes the document through the exporter the registry gives for the
    // type (storing the type it reports through pieftChosen, when given).
    StatusCode _writeFile(const char* szFilename, _IEFileType ieft, _IEFileType* pieftChosen);

    pt_PieceTable* m_pPieceTable;
    UT_Vector m_vecListeners; // subscript = ListenerId; not owned
    UT_AlphaHashTable m_hashDataItems;
    _IEFileType m_lastSavedAsType;
};

#endif
