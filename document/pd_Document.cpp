/*
 * PD_Document holds one document's content in a piece table, made by readFromFile or newDocument,
 * together with its file name, the file type it was last read or saved as, its registered
 * listeners and its named data items. Until one of those two calls makes the piece table, every
 * forwarding method returns false, null or 0. The piece table then serves each later call. Saving
 * goes through _writeFile, which builds an exporter for the type. Listener ids are slot indices in
 * m_vecListeners, and the piece table and each strux use them to keep one format handle per
 * listener. Data items are byte buffers with a caller token, stored as pairs in m_hashDataItems.
 */
#include "pd_Document.h"

#include <cstdlib>
#include <cstring>

#include "ie_exp.h"
#include "ie_imp.h"
#include "pf_Frag_Strux.h"
#include "pl_Listener.h"
#include "pt_PieceTable.h"
#include "ut_base64.h"
#include "ut_bytebuf.h"
#include "ut_misc.h"
#include "ut_string.h"

// With no piece table at first, neither load method has run yet. Saving defaults to the native
// type until a load or saveAs records another.
PD_Document::PD_Document()
    : m_pPieceTable(nullptr), m_hashDataItems(11), m_lastSavedAsType(FILETYPE_NATIVE)
{
}

PD_Document::~PD_Document()
{
    // The name is freed with free() because it comes from UT_strdup or UT_cloneString. The data
    // items are freed last, after the piece table.
    free(m_szFilename);
    m_szFilename = nullptr;
    delete m_pPieceTable;
    m_pPieceTable = nullptr;
    _destroyDataItemData();
}

// ---------------------------------------------------------------- files

StatusCode PD_Document::readFromFile(const char* szFilename, int ieft)
{
    // Both a null pointer and an empty string are refused before anything is made.
    if (!szFilename || !*szFilename)
        return STATUS_EMPTY_PATH;
    // A document is loaded once; a second load would mix two contents.
    if (m_pPieceTable)
        return STATUS_FAILED;

    // The piece table is made before the importer is looked up, and it stays even when a later
    // step fails. Any further readFromFile then returns STATUS_FAILED.
    m_pPieceTable = new pt_PieceTable(this);

    IE_Imp* pie = nullptr;
    // The address of m_lastSavedAsType goes to the importer factory, so save() later writes with
    // whatever type is held there.
    StatusCode status = IE_Imp::constructImporter(this, szFilename,
                                                  static_cast<_IEFileType>(ieft), &pie,
                                                  &m_lastSavedAsType);
    if (status != STATUS_OK)
        return status;
    // Even when the factory reports success, a null importer is treated as an allocation failure.
    if (!pie)
        return STATUS_OUT_OF_MEMORY;

    // The import appends content only while the table is in the loading state. The table is
    // switched to editing after a successful import.
    m_pPieceTable->setPieceTableState(PTSTATE_LOADING);
    status = pie->importFile(szFilename);
    delete pie;
    if (status != STATUS_OK)
        return status;

    // The name is copied only after the import succeeded, so a failed import never renames the
    // document.
    char* szCopy = UT_strdup(szFilename);
    if (!szCopy)
        return STATUS_OUT_OF_MEMORY;
    free(m_szFilename);
    m_szFilename = szCopy;

    m_pPieceTable->setPieceTableState(PTSTATE_EDITING);
    // Marking the table clean makes the freshly imported content count as unchanged, so isDirty()
    // is false right after loading.
    _setClean();
    return STATUS_OK;
}

StatusCode PD_Document::newDocument()
{
    if (m_pPieceTable)
        return STATUS_FAILED;
    // A new document gets one section holding one empty block. They are appended in the loading
    // state, then the table is opened for editing and marked clean.
    m_pPieceTable = new pt_PieceTable(this);
    m_pPieceTable->setPieceTableState(PTSTATE_LOADING);
    appendStrux(STRUX_SECTION, nullptr);
    appendStrux(STRUX_BLOCK, nullptr);
    m_pPieceTable->setPieceTableState(PTSTATE_EDITING);
    _setClean();
    return STATUS_OK;
}

StatusCode PD_Document::_writeFile(const char* szFilename, _IEFileType ieft,
                                  _IEFileType* pieftChosen)
{
    IE_Exp* pie = nullptr;
    // Every failure to build an exporter, including a null one, becomes STATUS_NO_EXPORTER. When
    // given, pieftChosen receives the type the factory picked.
    if (IE_Exp::constructExporter(this, szFilename, ieft, &pie, pieftChosen) != STATUS_OK || !pie)
        return STATUS_NO_EXPORTER;
    const StatusCode status = pie->writeFile(szFilename);
    delete pie;
    // Any status other than OK from the exporter is reported as STATUS_WRITE_FAILED.
    return status == STATUS_OK ? STATUS_OK : STATUS_WRITE_FAILED;
}

StatusCode PD_Document::saveAs(const char* szFilename, int ieft)
{
    if (!szFilename)
        return STATUS_NO_FILENAME;

    // The chosen type is written into m_lastSavedAsType, so a later save() repeats it.
    const StatusCode status =
        _writeFile(szFilename, static_cast<_IEFileType>(ieft), &m_lastSavedAsType);
    if (status != STATUS_OK)
        return status;

    // The old name is dropped before the copy is tried. If the copy fails the document keeps no
    // name and stays dirty, and save() then returns STATUS_NO_FILENAME.
    free(m_szFilename);
    m_szFilename = nullptr;
    if (!UT_cloneString(m_szFilename, szFilename))
        return STATUS_NAME_NOT_KEPT;

    _setClean();
    return STATUS_OK;
}

StatusCode PD_Document::save()
{
    if (!m_szFilename || !*m_szFilename)
        return STATUS_NO_FILENAME;
    // A held type of FILETYPE_NONE gives no way to write the file, so saving is refused.
    if (m_lastSavedAsType == FILETYPE_NONE)
        return STATUS_SAVE_REFUSED;
    // Never write over the Word file the document came from.
    const char* szSuffix = UT_pathSuffix(m_szFilename);
    // The suffix is compared with the exact text ".doc", so "a.doc" is refused and saveAs is
    // needed to write elsewhere.
    if (szSuffix && strcmp(szSuffix, ".doc") == 0)
        return STATUS_SAVE_REFUSED;

    // Passing null keeps the held type unchanged.
    const StatusCode status = _writeFile(m_szFilename, m_lastSavedAsType, nullptr);
    if (status != STATUS_OK)
        return status;

    _setClean();
    return STATUS_OK;
}

// ------------------------------------------------------------- history

UT_Boolean PD_Document::isDirty() const
{
    return m_pPieceTable ? m_pPieceTable->isDirty() : UT_FALSE;
}

UT_Boolean PD_Document::canDo(UT_Boolean bUndo) const
{
    return m_pPieceTable ? m_pPieceTable->canDo(bUndo) : UT_FALSE;
}

UT_Boolean PD_Document::undoCmd(unsigned int repeatCount)
{
    // Each step undoes one command and stops at the first that fails, so steps already taken stay
    // undone. A count of 0 returns true even without a piece table.
    for (unsigned int i = 0; i < repeatCount; ++i)
        if (!m_pPieceTable || !m_pPieceTable->undoCmd())
            return UT_FALSE;
    return UT_TRUE;
}

UT_Boolean PD_Document::redoCmd(unsigned int repeatCount)
{
    // Redo works like undoCmd: it stops at the first failure and returns true for a count of 0.
    for (unsigned int i = 0; i < repeatCount; ++i)
        if (!m_pPieceTable || !m_pPieceTable->redoCmd())
            return UT_FALSE;
    return UT_TRUE;
}

void PD_Document::_setClean()
{
    if (m_pPieceTable)
        m_pPieceTable->setClean();
}

// ---------------------------------------------------- piece-table calls

UT_Boolean PD_Document::appendStrux(_PTStruxType pts, const char** attributes)
{
    // This forwarder, like every one after it, does nothing and reports false (null, or position
    // 0) when no document has been loaded or created.
    return m_pPieceTable ? m_pPieceTable->appendStrux(pts, attributes) : UT_FALSE;
}

UT_Boolean PD_Document::appendFmt(const char** attributes)
{
    return m_pPieceTable ? m_pPieceTable->appendFmt(attributes) : UT_FALSE;
}

UT_Boolean PD_Document::appendFmt(const UT_Vector* pVecAttributes)
{
    return m_pPieceTable ? m_pPieceTable->appendFmt(pVecAttributes) : UT_FALSE;
}

UT_Boolean PD_Document::appendSpan(const UT_UCS2Char* p, unsigned int length)
{
    return m_pPieceTable ? m_pPieceTable->appendSpan(p, length) : UT_FALSE;
}

UT_Boolean PD_Document::reserveText(unsigned int length)
{
    return m_pPieceTable ? m_pPieceTable->reserveText(length) : UT_FALSE;
}

UT_Boolean PD_Document::appendObject(_PTObjectType pto, const char** attributes)
{
    return m_pPieceTable ? m_pPieceTable->appendObject(pto, attributes) : UT_FALSE;
}

UT_Boolean PD_Document::tellListener(PL_Listener* pListener)
{
    return m_pPieceTable ? m_pPieceTable->tellListener(pListener) : UT_FALSE;
}

UT_Boolean PD_Document::tellListenerSubset(PL_Listener* pListener,
                                           PD_DocumentRange* pDocRange)
{
    return m_pPieceTable ? m_pPieceTable->tellListenerSubset(pListener, pDocRange) : UT_FALSE;
}

UT_Boolean PD_Document::appendStyle(const char** attributes)
{
    return m_pPieceTable ? m_pPieceTable->appendStyle(attributes) : UT_FALSE;
}

UT_Boolean PD_Document::getStyle(const char* szName, PD_Style** ppStyle) const
{
    return m_pPieceTable ? m_pPieceTable->getStyle(szName, ppStyle) : UT_FALSE;
}

UT_Boolean PD_Document::enumStyles(unsigned int k, const char** pszName,
                                   const PD_Style** ppStyle) const
{
    return m_pPieceTable ? m_pPieceTable->enumStyles(k, pszName, ppStyle) : UT_FALSE;
}

UT_Boolean PD_Document::getAttrProp(APIndex indexAP, const PP_AttrProp** ppAP) const
{
    return m_pPieceTable ? m_pPieceTable->getAttrProp(indexAP, ppAP) : UT_FALSE;
}

const UT_UCS2Char* PD_Document::getPointer(BufIndex bi) const
{
    return m_pPieceTable ? m_pPieceTable->getPointer(bi) : nullptr;
}

UT_Boolean PD_Document::getSpanPtr(StruxHandle sdh, unsigned int offset,
                                   const UT_UCS2Char** ppSpan, unsigned int* pLength) const
{
    return m_pPieceTable ? m_pPieceTable->getSpanPtr(sdh, offset, ppSpan, pLength) : UT_FALSE;
}

UT_Boolean PD_Document::getBlockBuf(StruxHandle sdh, UT_GrowBuf* pgbCharWidths) const
{
    return m_pPieceTable ? m_pPieceTable->getBlockBuf(sdh, pgbCharWidths) : UT_FALSE;
}

UT_Boolean PD_Document::getBounds(UT_Boolean bEnd, DocPos& docPos) const
{
    return m_pPieceTable ? m_pPieceTable->getBounds(bEnd, docPos) : UT_FALSE;
}

DocPos PD_Document::getStruxPosition(StruxHandle sdh) const
{
    return m_pPieceTable ? m_pPieceTable->getStruxPosition(sdh) : 0;
}

UT_Boolean PD_Document::getSpanAttrProp(StruxHandle sdh, unsigned int offset,
                                        UT_Boolean bLeftSide, const PP_AttrProp** ppAP) const
{
    return m_pPieceTable ? m_pPieceTable->getSpanAttrProp(sdh, offset, bLeftSide, ppAP)
                         : UT_FALSE;
}

UT_Boolean PD_Document::getStruxFromPosition(ListenerId listenerId, DocPos docPos,
                                             FmtHandle* psfh) const
{
    return m_pPieceTable ? m_pPieceTable->getStruxFromPosition(listenerId, docPos, psfh)
                         : UT_FALSE;
}

UT_Boolean PD_Document::getStruxOfTypeFromPosition(ListenerId listenerId, DocPos docPos,
                                                   _PTStruxType pts, FmtHandle* psfh) const
{
    return m_pPieceTable
               ? m_pPieceTable->getStruxOfTypeFromPosition(listenerId, docPos, pts, psfh)
               : UT_FALSE;
}

// -------------------------------------------------------------- editing

UT_Boolean PD_Document::insertSpan(DocPos dpos, const UT_UCS2Char* p, unsigned int length,
                                   PP_AttrProp* p_AttrProp)
{
    // The range check uses dpos for both ends, which asks whether text may go in at that single
    // position.
    if (!m_pPieceTable || !m_pPieceTable->isEditableRange(dpos, dpos))
        return UT_FALSE;
    // When attributes are given, a format mark carrying them is put at dpos before the text goes
    // in.
    if (p_AttrProp)
        m_pPieceTable->_insertFmtMarkFragWithNotify(CHANGEFMT_ADD, dpos, p_AttrProp);
    return m_pPieceTable->insertSpan(dpos, p, length);
}

UT_Boolean PD_Document::deleteSpan(DocPos dpos1, DocPos dpos2, PP_AttrProp* p_AttrProp_Before)
{
    return m_pPieceTable ? m_pPieceTable->deleteSpan(dpos1, dpos2, p_AttrProp_Before) : UT_FALSE;
}

UT_Boolean PD_Document::insertObject(DocPos dpos, _PTObjectType pto, const char** attributes,
                                     const char** properties)
{
    return m_pPieceTable ? m_pPieceTable->insertObject(dpos, pto, attributes, properties)
                         : UT_FALSE;
}

UT_Boolean PD_Document::insertStrux(DocPos dpos, _PTStruxType pts)
{
    return m_pPieceTable ? m_pPieceTable->insertStrux(dpos, pts) : UT_FALSE;
}

UT_Boolean PD_Document::getPastePosition(DocPos dpos, DocPos* pPaste) const
{
    return m_pPieceTable ? m_pPieceTable->getPastePosition(dpos, pPaste) : UT_FALSE;
}

UT_Boolean PD_Document::changeSpanFmt(_PTChangeFmt ptc, DocPos dpos1, DocPos dpos2,
                                      const char** attributes, const char** properties)
{
    return m_pPieceTable
               ? m_pPieceTable->changeSpanFmt(ptc, dpos1, dpos2, attributes, properties)
               : UT_FALSE;
}

UT_Boolean PD_Document::changeStruxFmt(_PTChangeFmt ptc, DocPos dpos1, DocPos dpos2,
                                       const char** attributes, const char** properties,
                                       _PTStruxType pts)
{
    return m_pPieceTable
               ? m_pPieceTable->changeStruxFmt(ptc, dpos1, dpos2, attributes, properties, pts)
               : UT_FALSE;
}

void PD_Document::beginUserAtomicGlob()
{
    // Calls must pair with endUserAtomicGlob, so the edits between them form one undo step.
    if (m_pPieceTable)
        m_pPieceTable->beginUserAtomicGlob();
}

void PD_Document::endUserAtomicGlob()
{
    if (m_pPieceTable)
        m_pPieceTable->endUserAtomicGlob();
}

void PD_Document::clearIfAtFmtMark(DocPos dpos)
{
    if (m_pPieceTable)
        m_pPieceTable->clearIfAtFmtMark(dpos);
}

// ------------------------------------------------------------ listeners

UT_Boolean PD_Document::addListener(PL_Listener* pListener, ListenerId* pListenerId)
{
    if (!m_pPieceTable)
        return UT_FALSE;

    // The first empty slot is reused. For example, with slots [A, null, B] the new listener gets
    // id 1, and with a full [A, B] it is appended as id 2.
    ListenerId id = 0;
    const unsigned int count = m_vecListeners.getItemCount();
    while (id < count && m_vecListeners.getNthItem(id))
        ++id;
    // addItem reports its new index through &id and returns non-zero on failure, in which case
    // nothing is registered.
    if (id < count)
        m_vecListeners.setNthItem(id, pListener, nullptr);
    else if (m_vecListeners.addItem(pListener, &id) != 0)
        return UT_FALSE;

    // A listener that stops the walk early stays registered.
    m_pPieceTable->addListener(pListener, id);
    // The id is written out only when registration succeeded.
    if (pListenerId)
        *pListenerId = id;
    return UT_TRUE;
}

UT_Boolean PD_Document::removeListener(ListenerId listenerId)
{
    // An id past the end is treated as already removed.
    if (listenerId >= m_vecListeners.getItemCount())
        return UT_TRUE;
    // Emptying the slot frees the id for reuse by the next addListener.
    return m_vecListeners.setNthItem(listenerId, nullptr, nullptr) == 0 ? UT_TRUE : UT_FALSE;
}

UT_Boolean PD_Document::signalListeners(unsigned int iSignal) const
{
    for (unsigned int i = 0; i < m_vecListeners.getItemCount(); ++i)
    {
        // Empty slots left by removeListener are skipped. The result is always true.
        if (PL_Listener* pListener = static_cast<PL_Listener*>(m_vecListeners.getNthItem(i)))
            pListener->signal(iSignal);
    }
    return UT_TRUE;
}

UT_Boolean PD_Document::notifyListeners(pf_Frag_Strux* pfs, const PX_ChangeRecord* pcr) const
{
    for (ListenerId lid = 0; lid < m_vecListeners.getItemCount(); ++lid)
    {
        // Each listener receives the format handle bound to its own id on the strux, or null when
        // no strux is given.
        if (PL_Listener* pListener = static_cast<PL_Listener*>(m_vecListeners.getNthItem(lid)))
            pListener->change(pfs ? pfs->getFmtHandle(lid) : nullptr, pcr);
    }
    return UT_TRUE;
}

UT_Boolean PD_Document::notifyListeners(pf_Frag_Strux* pfs, pf_Frag_Strux* pfsNew,
                                        const PX_ChangeRecord* pcr) const
{
    for (ListenerId lid = 0; lid < m_vecListeners.getItemCount(); ++lid)
    {
        // The new strux goes along as its handle, together with s_BindHandles, which lets each
        // listener store its format handle on that strux under its id.
        if (PL_Listener* pListener = static_cast<PL_Listener*>(m_vecListeners.getNthItem(lid)))
            pListener->insertStrux(pfs ? pfs->getFmtHandle(lid) : nullptr, pcr,
                                   static_cast<StruxHandle>(pfsNew), lid, s_BindHandles);
    }
    return UT_TRUE;
}

void PD_Document::s_BindHandles(StruxHandle sdhNew, ListenerId lid, FmtHandle sfhNew)
{
    // The handle is the mark itself, handed out as a read-only pointer.
    pf_Frag_Strux* pfs = const_cast<pf_Frag_Strux*>(static_cast<const pf_Frag_Strux*>(sdhNew));
    // The format handle is stored per listener id, which is what getFmtHandle(lid) in
    // notifyListeners later reads back.
    pfs->setFmtHandle(lid, sfhNew);
}

// ----------------------------------------------------------- data items

UT_Boolean PD_Document::_hasDataItemIgnoringCase(const char* szName) const
{
    // Every held name is indexed: none equal ignoring case ever reaches the table.
    return m_hashDataItems.findEntryIgnoringCase(szName) ? UT_TRUE : UT_FALSE;
}

UT_Boolean PD_Document::createDataItem(const char* szName, UT_Boolean bBase64,
                                       const UT_ByteBuf* pByteBuf, void* pToken,
                                       void** ppHandle)
{
    // A missing name or source buffer is refused before anything is allocated.
    if (!szName || !pByteBuf)
        return UT_FALSE;
    // The table would refuse a name equal to a held one ignoring case but
    // still keep it for exact lookups: such a name must not reach it.
    if (_hasDataItemIgnoringCase(szName))
        return UT_FALSE;

    // With bBase64 the source is decoded into the new buffer; otherwise its bytes are copied.
    // Either way the document owns its own buffer.
    UT_ByteBuf* pNew = new UT_ByteBuf();
    const UT_Boolean bFilled = bBase64
                                   ? UT_Base64Decode(pNew, pByteBuf)
                                   : pNew->append(pByteBuf->getPointer(0), pByteBuf->getLength());
    if (!bFilled)
    {
        delete pNew;
        return UT_FALSE;
    }

    // The pair owns the buffer. The token is stored as given and later released with free(), so it
    // must come from malloc or be null.
    _dataItemPair* pPair = new _dataItemPair{pNew, pToken};
    // addEntry returns non-zero on failure, and then the new buffer and pair are both released.
    if (m_hashDataItems.addEntry(szName, nullptr, pPair) != 0)
    {
        delete pNew;
        delete pPair;
        return UT_FALSE;
    }
    // The handle is the hash entry itself, found again by the exact name. getDataItemData and
    // setDataItemToken take it back.
    if (ppHandle)
        *ppHandle = m_hashDataItems.findEntry(szName);
    return UT_TRUE;
}

UT_Boolean PD_Document::getDataItemDataByName(const char* szName, const UT_ByteBuf** ppByteBuf,
                                              void** ppToken, void** ppHandle) const
{
    // The lookup matches the exact name. A null name finds nothing.
    UT_HashEntry* pEntry = szName ? m_hashDataItems.findEntry(szName) : nullptr;
    if (!pEntry)
        return UT_FALSE;
    const _dataItemPair* pPair = static_cast<const _dataItemPair*>(pEntry->pData);
    if (ppByteBuf)
        *ppByteBuf = pPair->pBuf;
    if (ppToken)
        *ppToken = pPair->pToken;
    if (ppHandle)
        *ppHandle = pEntry;
    return UT_TRUE;
}

UT_Boolean PD_Document::getDataItemData(void* pHandle, const char** pszName,
                                        const UT_ByteBuf** ppByteBuf, void** ppToken) const
{
    // Only null is checked, so the handle must be an entry of this document's table, such as one
    // from createDataItem or enumDataItems.
    if (!pHandle)
        return UT_FALSE;
    const UT_HashEntry* pEntry = static_cast<const UT_HashEntry*>(pHandle);
    const _dataItemPair* pPair = static_cast<const _dataItemPair*>(pEntry->pData);
    if (pszName)
        *pszName = pEntry->pszName;
    if (ppByteBuf)
        *ppByteBuf = pPair->pBuf;
    if (ppToken)
        *ppToken = pPair->pToken;
    return UT_TRUE;
}

UT_Boolean PD_Document::setDataItemToken(void* pHandle, void* pToken)
{
    if (!pHandle)
        return UT_FALSE;
    _dataItemPair* pPair = static_cast<_dataItemPair*>(static_cast<UT_HashEntry*>(pHandle)->pData);
    // The new token replaces the old one in the pair that the entry points to.
    pPair->pToken = pToken;
    return UT_TRUE;
}

UT_Boolean PD_Document::enumDataItems(unsigned int k, void** ppHandle, const char** pszName,
                                      const UT_ByteBuf** ppByteBuf, void** ppToken) const
{
    // k runs over the indexed entries in alphabetical order of name, so 0 is the first name.
    if (k >= static_cast<unsigned int>(m_hashDataItems.getIndexCount()))
        return UT_FALSE;
    UT_HashEntry* pEntry = m_hashDataItems.getNthEntryAlpha(static_cast<int>(k));
    // The handle is set before the data is read, so it is filled even when the caller wants
    // nothing else.
    if (ppHandle)
        *ppHandle = pEntry;
    return getDataItemData(pEntry, pszName, ppByteBuf, ppToken);
}

void PD_Document::_destroyDataItemData()
{
    // The walk goes over all stored entries by position. Entries with no pair are skipped, so a
    // second call frees nothing twice.
    for (int i = 0; i < m_hashDataItems.getEntryCount(); ++i)
    {
        UT_HashEntry* pEntry = m_hashDataItems.getNthEntry(i);
        _dataItemPair* pPair = static_cast<_dataItemPair*>(pEntry->pData);
        if (!pPair)
            continue;
        delete pPair->pBuf;
        free(pPair->pToken);
        delete pPair;
        // Clearing the entry after freeing keeps no dangling pair in the table.
        m_hashDataItems.setEntry(pEntry, nullptr, nullptr);
    }
}
