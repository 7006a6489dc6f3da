/*
 * Keeps the application-wide services, the list of open frames and the table of running modeless
 * dialogs. The constructor makes the object the one getApp() returns and points drawing code at
 * its preferences. The destructor saves the word list, deletes the frames and services, and clears
 * that pointer. Frames showing the same document form a clone group: a vector stored in
 * m_hashClones under the document's view key, whose members are numbered from 1 in order. Focus
 * changes and frame closings are passed on to every modeless dialog in the table.
 */
#include "xap_App.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "add.h"
#include "ev_EditMethod.h"
#include "ev_Menu_Actions.h"
#include "ev_Toolbar_Actions.h"
#include "gr_Graphics.h"
#include "ut_string.h"
#include "xap_Dialog.h"
#include "xap_Dictionary.h"
#include "xap_Frame.h"
#include "xap_Prefs.h"

// Set by the constructor and cleared by the destructor of that same object.
XAP_App* XAP_App::m_pApp = nullptr;

namespace
{
// What a drawing surface reads of the application's preferences.
const GR_PrefsReader s_prefsReader = {
    [](const XAP_App* pApp) { return pApp->getPrefs(); },
    [](XAP_Prefs* pPrefs) -> const XAP_PrefsScheme* { return pPrefs->getCurrentScheme(UT_FALSE); },
    [](const XAP_PrefsScheme* pScheme) { return pScheme->getTick(); },
    [](const XAP_Prefs* pPrefs, const char* szKey, const char** pszValue) {
        return pPrefs->getPrefsValue(szKey, pszValue);
    },
    [](const XAP_Prefs* pPrefs, const char* szKey, UT_Boolean* pb) {
        return pPrefs->getPrefsValueBool(szKey, pb);
    },
};
}

XAP_App::XAP_App(XAP_Args* args, const char* appName)
    : m_pArgs(args),
      m_szAppName(appName),
      m_szVendrelLibDir(nullptr),
      m_pEMC(nullptr),
      m_pBindingSet(nullptr),
      m_pMenuActionSet(nullptr),
      m_pToolbarActionSet(nullptr),
      m_pDict(nullptr),
      m_pPrefs(nullptr),
      m_hashClones(5),
      m_lastFocussedFrame(nullptr)
{
    m_pApp = this;
    GR_setPrefsReader(&s_prefsReader);
    // Every row starts free (id -1, no dialog), so the modeless-dialog loops skip it.
    clearIdTable();
}

XAP_App::~XAP_App()
{
    // The word list is saved first, while everything it might need exists.
    if (m_pDict)
        m_pDict->save();

    // Frames are deleted last to first, before the services they may use are deleted.
    for (unsigned int k = m_vecFrames.getItemCount(); k > 0; k--)
        delete static_cast<XAP_Frame*>(m_vecFrames.getNthItem(k - 1));

    free(m_szVendrelLibDir);
    delete m_pEMC;
    delete m_pBindingSet;
    delete m_pMenuActionSet;
    delete m_pToolbarActionSet;
    delete m_pDict;
    delete m_pPrefs;

    // Groups that dissolved keep their entry with null data, and deleting null does nothing, so
    // every entry can be visited.
    for (int k = 0; k < m_hashClones.getEntryCount(); k++)
        delete static_cast<UT_Vector*>(m_hashClones.getNthEntry(k)->pData);

    // Nobody may reach the object through getApp() once it is gone.
    if (m_pApp == this)
        m_pApp = nullptr;
}

UT_Boolean XAP_App::initialize()
{
    // Without a private directory there is nowhere to keep a word list.
    const char* dir = getUserPrivateDirectory();
    // UT_catPathname's result is released with free below. An empty directory is treated like no
    // directory.
    char* path = (dir && *dir) ? UT_catPathname(dir, "custom.dic") : nullptr;
    if (path)
    {
        // Calling initialize again replaces the previous word list object.
        delete m_pDict;
        m_pDict = new XAP_Dictionary(path);
        free(path);
        m_pDict->load();   // a missing file leaves an empty list
    }
    clearIdTable();
    return UT_TRUE;
}

const char* XAP_App::getApplicationTitleForTitleBar()
{
    // Holds at most 511 characters plus the terminator; a longer title is cut, and a null name
    // gives an empty name part.
    static char s_title[512];
    snprintf(s_title, sizeof(s_title), "%s (%s)", m_szAppName ? m_szAppName : "",
             XAP_BUILD_WEBSITE);
    return s_title;
}

void XAP_App::_setVendrelLibDir(const char* dir)
{
    free(m_szVendrelLibDir);
    // Nulled before cloning so that, if nothing is cloned, the field holds no freed pointer.
    m_szVendrelLibDir = nullptr;
    UT_cloneString(m_szVendrelLibDir, dir);
}

EV_EditBindingMap* XAP_App::getBindingMap(const char* name)
{
    return m_pBindingSet ? m_pBindingSet->getMap(name) : nullptr;
}

UT_Boolean XAP_App::addWordToDict(const UT_UCS2Char* word, unsigned int len)
{
    return m_pDict ? m_pDict->addWord(word, len) : UT_FALSE;
}

UT_Boolean XAP_App::isWordInDict(const UT_UCS2Char* word, unsigned int len) const
{
    return m_pDict ? m_pDict->isWord(word, len) : UT_FALSE;
}

UT_Boolean XAP_App::getPrefsValue(const char* key, const char** value) const
{
    return m_pPrefs ? m_pPrefs->getPrefsValue(key, value) : UT_FALSE;
}

UT_Boolean XAP_App::getPrefsValueBool(const char* key, UT_Boolean* value) const
{
    return m_pPrefs ? m_pPrefs->getPrefsValueBool(key, value) : UT_FALSE;
}

// ---------------------------------------------------------------------------
// Frames and clone groups

UT_Vector* XAP_App::_findGroup(XAP_Frame* pFrame) const
{
    const UT_HashEntry* entry = m_hashClones.findEntry(pFrame->getViewKey());
    // An entry whose group has dissolved holds null, so the frame is reported as having no group.
    return entry ? static_cast<UT_Vector*>(entry->pData) : nullptr;
}

// Member k of the group becomes view k (from 1) and shows it in its title;
// pSkip is numbered but not retitled.
void XAP_App::_renumber(UT_Vector* pGroup, XAP_Frame* pSkip)
{
    for (unsigned int k = 0; k < pGroup->getItemCount(); k++)
    {
        XAP_Frame* f = static_cast<XAP_Frame*>(pGroup->getNthItem(k));
        f->setViewNumber(k + 1);
        if (f != pSkip)
            f->updateTitle();
    }
}

UT_Boolean XAP_App::rememberFrame(XAP_Frame* pFrame, XAP_Frame* pCloneOf)
{
    m_vecFrames.addItem(pFrame);
    if (!pCloneOf)
        return UT_TRUE;

    // The key is copied: the frame's buffer changes with the next call.
    const std::string key = pCloneOf->getViewKey();
    UT_HashEntry* entry = m_hashClones.findEntry(key.c_str());
    UT_Vector* pGroup = entry ? static_cast<UT_Vector*>(entry->pData) : nullptr;
    // No entry, or an entry left from a dissolved group: a new group starts with the original
    // frame. The old entry is reused through setEntry, since entries are never removed.
    if (!pGroup)
    {
        pGroup = new UT_Vector();
        pGroup->addItem(pCloneOf);
        if (entry)
            m_hashClones.setEntry(entry, nullptr, pGroup);
        else
            m_hashClones.addEntry(key.c_str(), nullptr, pGroup);
    }
    pGroup->addItem(pFrame);
    // For a first clone the group is [original, new]: the original becomes view 1 and is retitled,
    // and the new frame becomes view 2 without a retitle.
    _renumber(pGroup, pFrame);
    return UT_TRUE;
}

UT_Boolean XAP_App::forgetFrame(XAP_Frame* pFrame)
{
    if (m_lastFocussedFrame == pFrame)
        m_lastFocussedFrame = nullptr;

    // Only a frame with a view number can belong to a group, so a frame numbered 0 skips the
    // lookup.
    UT_HashEntry* entry =
        pFrame->getViewNumber() != 0 ? m_hashClones.findEntry(pFrame->getViewKey()) : nullptr;
    UT_Vector* pGroup = entry ? static_cast<UT_Vector*>(entry->pData) : nullptr;
    if (pGroup)
    {
        const int32_t at = pGroup->findItem(pFrame);
        if (at >= 0)
            pGroup->deleteNthItem(static_cast<unsigned int>(at));
        // Example: forgetting B from [A, B] leaves [A]; A goes back to view number 0 and is
        // retitled, the entry's data becomes null and the vector is deleted. From [A, B, C] it
        // leaves [A, C], renumbered 1 and 2 and both retitled.
        if (pGroup->getItemCount() <= 1)
        {
            // A frame left alone shows its document without a number.
            if (pGroup->getItemCount() == 1)
            {
                XAP_Frame* last = static_cast<XAP_Frame*>(pGroup->getNthItem(0));
                last->setViewNumber(0);
                last->updateTitle();
            }
            m_hashClones.setEntry(entry, nullptr, nullptr);
            delete pGroup;
        }
        else
            _renumber(pGroup, nullptr);
    }

    const int32_t index = m_vecFrames.findItem(pFrame);
    if (index >= 0)
        m_vecFrames.deleteNthItem(static_cast<unsigned int>(index));
    // The frame is not deleted; dialogs are told it is closing only after it has left the frame
    // list.
    notifyModelessDlgsCloseFrame(pFrame);
    return UT_TRUE;
}

UT_Boolean XAP_App::forgetClones(XAP_Frame* pFrame)
{
    if (pFrame->getViewNumber() == 0)
        return forgetFrame(pFrame);

    // A copy is walked because forgetFrame changes the group and deletes it once one member
    // remains. When the last two members are reached, the group dissolves and the final frame
    // drops to view number 0, so its forgetFrame call skips the group lookup.
    UT_Vector clones;
    getClones(&clones, pFrame);
    for (unsigned int k = 0; k < clones.getItemCount(); k++)
        forgetFrame(static_cast<XAP_Frame*>(clones.getNthItem(k)));
    return UT_TRUE;
}

UT_Boolean XAP_App::getClones(UT_Vector* pvClonesCopy, XAP_Frame* pFrame)
{
    UT_Vector* pGroup = _findGroup(pFrame);
    if (!pGroup)
    {
        pvClonesCopy->clear();
        return UT_FALSE;
    }
    // Success is judged by UT_Vector::copy returning 0.
    return pvClonesCopy->copy(pGroup) == 0;
}

UT_Boolean XAP_App::updateClones(XAP_Frame* pFrame)
{
    UT_Vector* pGroup = _findGroup(pFrame);
    // Every member of the group is retitled; a frame with no group changes nothing, and the result
    // is UT_TRUE either way.
    for (unsigned int k = 0; pGroup && k < pGroup->getItemCount(); k++)
        static_cast<XAP_Frame*>(pGroup->getNthItem(k))->updateTitle();
    return UT_TRUE;
}

XAP_Frame* XAP_App::getFrame(unsigned int index) const
{
    if (index >= m_vecFrames.getItemCount())
        return nullptr;
    return static_cast<XAP_Frame*>(m_vecFrames.getNthItem(index));
}

UT_sint32 XAP_App::findFrame(XAP_Frame* pFrame) const
{
    return m_vecFrames.findItem(pFrame);
}

UT_sint32 XAP_App::findFrame(const char* fileName) const
{
    if (!fileName || !*fileName)
        return -1;
    for (unsigned int k = 0; k < m_vecFrames.getItemCount(); k++)
    {
        const char* name = getFrame(k)->getFilename();
        // The comparison is UT_stricmp, so "A.TXT" matches "a.txt".
        if (name && *name && UT_stricmp(name, fileName) == 0)
            return static_cast<UT_sint32>(k);
    }
    return -1;
}

// ---------------------------------------------------------------------------
// Focus

void XAP_App::rememberFocussedFrame(void* pFrame)
{
    // The pointer is kept only if it is in the frame list; otherwise it is replaced by null. The
    // dialogs are told in both cases, so they may receive null.
    m_lastFocussedFrame = static_cast<XAP_Frame*>(pFrame);
    if (safefindFrame(m_lastFocussedFrame) < 0)
        m_lastFocussedFrame = nullptr;
    notifyModelessDlgsOfActiveFrame(m_lastFocussedFrame);
}

UT_sint32 XAP_App::safefindFrame(XAP_Frame* pFrame) const
{
    return findFrame(pFrame);
}

XAP_Frame* XAP_App::getLastFocussedFrame() const
{
    // The pointer is checked against the frame list on every call, so a frame forgotten after it
    // had focus is never returned.
    if (safefindFrame(m_lastFocussedFrame) < 0)
        return nullptr;
    return m_lastFocussedFrame;
}

// ---------------------------------------------------------------------------
// Modeless dialogs

void XAP_App::clearIdTable()
{
    for (ModelessRow& row : m_IdTable)
        row = {-1, nullptr};
}

UT_Boolean XAP_App::rememberModelessId(UT_sint32 id, XAP_Dialog_Modeless* pDialog)
{
    for (ModelessRow& row : m_IdTable)
    {
        // The first free row is taken. The same id can be remembered twice and then fills two
        // rows; forgetModelessId clears only the first row that matches.
        if (row.id == -1)
        {
            row = {id, pDialog};
            return UT_TRUE;
        }
    }
    return UT_FALSE;
}

UT_Boolean XAP_App::forgetModelessId(UT_sint32 id)
{
    for (ModelessRow& row : m_IdTable)
    {
        if (row.id == id)
        {
            row = {-1, nullptr};
            return UT_TRUE;
        }
    }
    return UT_FALSE;
}

UT_Boolean XAP_App::isModelessRunning(UT_sint32 id) const
{
    for (const ModelessRow& row : m_IdTable)
        if (row.id == id)
            return UT_TRUE;
    return UT_FALSE;
}

XAP_Dialog_Modeless* XAP_App::getModelessDialog(int row) const
{
    // Free rows hold a null dialog, so the loops below skip them.
    if (row < 0 || row >= NUM_MODELESSID)
        return nullptr;
    return m_IdTable[static_cast<size_t>(row)].pDialog;
}

// Rows are read afresh each time: a dialog may leave the table while it is
// told something.
void XAP_App::closeModelessDlgs()
{
    for (int k = 0; k < NUM_MODELESSID; k++)
        if (XAP_Dialog_Modeless* dlg = getModelessDialog(k))
            dlg->destroy();
}

void XAP_App::notifyModelessDlgsOfActiveFrame(XAP_Frame* pFrame)
{
    // Each row is looked up again through getModelessDialog, in row order 0 to NUM_MODELESSID - 1.
    for (int k = 0; k < NUM_MODELESSID; k++)
        if (XAP_Dialog_Modeless* dlg = getModelessDialog(k))
            dlg->setActiveFrame(pFrame);
}

void XAP_App::notifyModelessDlgsCloseFrame(XAP_Frame* pFrame)
{
    for (int k = 0; k < NUM_MODELESSID; k++)
        if (XAP_Dialog_Modeless* dlg = getModelessDialog(k))
            dlg->notifyCloseFrame(pFrame);
}
