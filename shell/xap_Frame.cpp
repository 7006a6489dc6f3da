/*
 * Implements the frame base and its input modes. Input modes keep parallel vectors of owned event
 * mappers and owned names, plus the index of the current one. A frame builds its modes and layout
 * names from the preferences in initialize, then creates toolbars from those names. It composes
 * its title from the file name or the untitled text, writes backups through an exporter and shows
 * message boxes through its dialog factory. All frames share the untitled counter, while a clone
 * copies its source's number and takes its own document reference, which the destructor releases.
 */
#include "xap_Frame.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ev_EditEventMapper.h"
#include "ie_exp.h"
#include "pd_Document.h"
#include "ut_string.h"
#include "xap_DialogFactory.h"
#include "xap_Format.h"

namespace
{

// A file name longer than this shows only its end in the title.
const size_t MAX_TITLE_FILENAME = 244;

// Frees each owned string and then empties the vector, so that initialize can refill the toolbar
// layout names without leaking.
void freeStrings(UT_Vector& names)
{
    for (unsigned int k = 0; k < names.getItemCount(); k++)
        free(names.getNthItem(k));
    names.clear();
}

// Appends to a zero-terminated buffer of size bytes, cutting what does not fit.
void appendBounded(char* buf, size_t size, const char* text)
{
    const size_t used = strlen(buf);
    // Nothing is written when the buffer is already full; otherwise snprintf cuts the text to the
    // room left and keeps the terminator. Example: with size 512 and used 510, one more character
    // fits.
    if (used + 1 < size)
        snprintf(buf + used, size - used, "%s", text);
}

}

// ---------------------------------------------------------------------------
// XAP_InputModes

XAP_InputModes::XAP_InputModes() : m_indexCurrentEventMap(0)
{
}

XAP_InputModes::~XAP_InputModes()
{
    // Only the mappers are deleted here, not the binding maps that were passed to createInputMode.
    for (unsigned int k = 0; k < m_vecEventMaps.getItemCount(); k++)
        delete static_cast<EV_EditEventMapper*>(m_vecEventMaps.getNthItem(k));
    freeStrings(m_vecNames);
}

UT_Boolean XAP_InputModes::createInputMode(const char* name, EV_EditBindingMap* map)
{
    // A duplicate name is appended too, but _indexOf returns the first match, so a later mode with
    // the same name can never be picked by name.
    m_vecEventMaps.addItem(new EV_EditEventMapper(map));
    // A null name is stored as "", which keeps the names parallel to the mappers and keeps null
    // away from UT_stricmp.
    m_vecNames.addItem(UT_strdup(name ? name : ""));
    return UT_TRUE;
}

int XAP_InputModes::_indexOf(const char* name) const
{
    // A null name gives -1 without looking at any entry.
    for (unsigned int k = 0; name && k < m_vecNames.getItemCount(); k++)
        if (UT_stricmp(static_cast<const char*>(m_vecNames.getNthItem(k)), name) == 0)
            return static_cast<int>(k);
    return -1;
}

UT_Boolean XAP_InputModes::setCurrentMap(const char* name)
{
    const int k = _indexOf(name);
    if (k < 0)
        return UT_FALSE;
    m_indexCurrentEventMap = static_cast<unsigned int>(k);
    return UT_TRUE;
}

EV_EditEventMapper* XAP_InputModes::getCurrentMap() const
{
    // The index is 0 before any mode exists, so this bound check makes an empty set return null.
    if (m_indexCurrentEventMap >= m_vecEventMaps.getItemCount())
        return nullptr;
    return static_cast<EV_EditEventMapper*>(m_vecEventMaps.getNthItem(m_indexCurrentEventMap));
}

const char* XAP_InputModes::getCurrentMapName() const
{
    if (m_indexCurrentEventMap >= m_vecNames.getItemCount())
        return nullptr;
    return static_cast<const char*>(m_vecNames.getNthItem(m_indexCurrentEventMap));
}

EV_EditEventMapper* XAP_InputModes::getMapByName(const char* name) const
{
    const int k = _indexOf(name);
    return k < 0 ? nullptr : static_cast<EV_EditEventMapper*>(m_vecEventMaps.getNthItem(k));
}

// ---------------------------------------------------------------------------
// XAP_Frame: life

UT_sint32 XAP_Frame::s_iUntitled = 0;

XAP_Frame::XAP_Frame(XAP_App* app) : m_pApp(app)
{
    // The application is told of the new frame with no source frame.
    m_pApp->rememberFrame(this, nullptr);
}

XAP_Frame::XAP_Frame(XAP_Frame* source)
    : m_pApp(source->m_pApp), m_pDoc(source->m_pDoc), m_iUntitled(source->m_iUntitled)
{
    // This extra reference balances the unref in the destructor, so the source and the clone each
    // release only their own.
    if (m_pDoc)
        m_pDoc->ref();
    m_pApp->rememberFrame(this, source);
}

XAP_Frame::~XAP_Frame()
{
    delete m_pKeyboard;
    delete m_pMouse;
    if (m_pView)
    {
        // The listener is taken off the view before the view is deleted, and the listener itself
        // is deleted only afterwards.
        m_pView->removeListener(m_lid);
        delete m_pView;
    }
    delete m_pViewListener;
    if (m_pDoc)
        m_pDoc->unref();
    delete m_pScrollObj;
    delete m_pInputModes;

    freeStrings(m_vecToolbarLayoutNames);
    free(m_szMenuLayoutName);
    free(m_szMenuLabelSetName);
    free(m_szToolbarLabelSetName);
    free(m_szToolbarAppearance);
    for (unsigned int k = m_vecToolbars.getItemCount(); k > 0; k--)
        delete static_cast<EV_Toolbar*>(m_vecToolbars.getNthItem(k - 1));
}

UT_sint32 XAP_Frame::_getNextUntitledNumber()
{
    // The pre-increment makes the first untitled number 1, and the counter is never lowered.
    return ++s_iUntitled;
}

// ---------------------------------------------------------------------------
// XAP_Frame: set-up from the preferences

const char* XAP_Frame::_givenPref(const char* key) const
{
    const char* value = nullptr;
    // An empty value counts as missing, so callers fall back to their defaults for it as well.
    if (!key || !m_pApp->getPrefsValue(key, &value) || !value || !*value)
        return nullptr;
    return value;
}

void XAP_Frame::_initBindings(const char* bindingsKey, const char* bindingsDefault)
{
    const char* name = _givenPref(bindingsKey);
    EV_EditBindingMap* map = name ? m_pApp->getBindingMap(name) : nullptr;
    // When the preferred name is missing, empty or names no map, both the name and its map switch
    // to the default, so the mode's name always matches its map.
    if (!map)
    {
        name = bindingsDefault;
        map = m_pApp->getBindingMap(name);
    }
    // A mode over no map would hand every event to nothing: none is made.
    if (!map)
        return;
    if (!m_pInputModes)
        m_pInputModes = new XAP_InputModes();
    // A mode is added even when one of that name exists, and setCurrentMap then picks the first
    // one of that name, ignoring case.
    m_pInputModes->createInputMode(name, map);
    m_pInputModes->setCurrentMap(name);
}

UT_Boolean XAP_Frame::initialize(const char* bindingsKey, const char* bindingsDefault,
                                 const char* menuLayoutKey, const char* menuLayoutDefault,
                                 const char* menuLabelSetKey, const char* menuLabelSetDefault,
                                 const char* toolbarLayoutsKey, const char* toolbarLayoutsDefault,
                                 const char* toolbarLabelSetKey, const char* toolbarLabelSetDefault)
{
    _initBindings(bindingsKey, bindingsDefault);

    auto valueOr = [this](const char* key, const char* fallback) {
        const char* value = _givenPref(key);
        return value ? value : fallback;
    };
    UT_replaceString(m_szMenuLayoutName, valueOr(menuLayoutKey, menuLayoutDefault));
    UT_replaceString(m_szMenuLabelSetName, valueOr(menuLabelSetKey, menuLabelSetDefault));

    const char* layoutsValue = valueOr(toolbarLayoutsKey, toolbarLayoutsDefault);
    // A null layouts value gives an empty list of toolbar names.
    const std::string layouts = layoutsValue ? layoutsValue : "";
    freeStrings(m_vecToolbarLayoutNames);
    // Splits the value on single spaces and skips the empty pieces. Example: "A  B" gives A (start
    // 0, end 1), then an empty piece (start 2, end 2), then B (start 3, end 4).
    for (size_t start = 0; start < layouts.size();)
    {
        size_t end = layouts.find(' ', start);
        if (end == std::string::npos)
            end = layouts.size();
        if (end > start)
            m_vecToolbarLayoutNames.addItem(UT_strdup(layouts.substr(start, end - start).c_str()));
        start = end + 1;
    }

    UT_replaceString(m_szToolbarLabelSetName, valueOr(toolbarLabelSetKey, toolbarLabelSetDefault));

    const char* appearance = nullptr;
    // The appearance is replaced whenever the preference exists, even when it is empty; otherwise
    // the earlier value stays.
    if (m_pApp->getPrefsValue("ToolbarAppearance", &appearance))
        UT_replaceString(m_szToolbarAppearance, appearance);
    return UT_TRUE;
}

void XAP_Frame::_createToolbars()
{
    for (unsigned int k = 0; k < m_vecToolbarLayoutNames.getItemCount(); k++)
    {
        EV_Toolbar* toolbar =
            _newToolbar(m_pApp, this, static_cast<const char*>(m_vecToolbarLayoutNames.getNthItem(k)),
                        m_szToolbarLabelSetName);
        // A layout for which no toolbar is made is skipped (the base never makes one), and
        // synthesize's result is not checked.
        if (!toolbar)
            continue;
        toolbar->synthesize();
        m_vecToolbars.addItem(toolbar);
    }
}

// ---------------------------------------------------------------------------
// XAP_Frame: input modes

EV_EditEventMapper* XAP_Frame::getEditEventMapper() const
{
    return m_pInputModes ? m_pInputModes->getCurrentMap() : nullptr;
}

const char* XAP_Frame::getInputMode() const
{
    return m_pInputModes ? m_pInputModes->getCurrentMapName() : nullptr;
}

UT_sint32 XAP_Frame::setInputMode(const char* name)
{
    if (!name)
        return 0;
    const char* current = getInputMode();
    // Returns -1 before any lookup, and the view is not notified in that case.
    if (current && UT_stricmp(current, name) == 0)
        return -1;

    if (!m_pInputModes)
        m_pInputModes = new XAP_InputModes();
    // A binding map is looked up and made into a mode only the first time a name is asked for;
    // later calls reuse that mode.
    if (!m_pInputModes->getMapByName(name))
    {
        EV_EditBindingMap* map = m_pApp->getBindingMap(name);
        if (!map)
            return 0;
        m_pInputModes->createInputMode(name, map);
    }

    // The mode of this name exists by now, so setCurrentMap finds it.
    const UT_Boolean made = m_pInputModes->setCurrentMap(name);
    if (m_pView)
        m_pView->notifyChange(AV_CHG_INPUTMODE);
    return made ? 1 : 0;
}

// ---------------------------------------------------------------------------
// XAP_Frame: document and title

const char* XAP_Frame::getViewKey() const
{
    // Room for a pointer of any width.
    static char s_key[2 * sizeof(void*) + 8];
    // One static buffer serves every frame, so a caller must copy the key before asking any frame
    // again.
    snprintf(s_key, sizeof(s_key), "%p", static_cast<void*>(m_pDoc));
    return s_key;
}

std::string XAP_Frame::_untitledText() const
{
    const XAP_StringSet* strings = m_pApp->getStringSet();
    const char* format = strings ? strings->getValue(XAP_STRING_ID_UNTITLED) : nullptr;
    const int number = m_iUntitled;
    // Without a string set the format is null and the text is empty. The format's "%d" takes the
    // untitled number, and any "%s" is copied as it stands because no texts are given.
    return XAP_formatOutside(format, {}, &number);
}

UT_Boolean XAP_Frame::updateTitle()
{
    const char* name = getFilename();
    if (!name || !*name)
        snprintf(m_szTitle, sizeof(m_szTitle), "%s", _untitledText().c_str());
    else
    {
        const size_t len = strlen(name);
        // Keeps only the last 244 characters of a long name, which leaves room in the 512-byte
        // title for the view number and dirty mark. Example: a 300-character name is shown from
        // its 57th character.
        const char* shown = len > MAX_TITLE_FILENAME ? name + len - MAX_TITLE_FILENAME : name;
        snprintf(m_szTitle, sizeof(m_szTitle), "%s", shown);
    }
    // This undecorated copy is taken before the view number and dirty mark are added.
    snprintf(m_szNonDecoratedTitle, sizeof(m_szNonDecoratedTitle), "%s", m_szTitle);

    if (m_nView != 0)
    {
        char number[16];
        // Example: view 2 appends ":2", while view 0 appends nothing.
        snprintf(number, sizeof(number), ":%u", static_cast<unsigned int>(m_nView));
        appendBounded(m_szTitle, sizeof(m_szTitle), number);
    }
    if (isDirty())
        appendBounded(m_szTitle, sizeof(m_szTitle), " *");
    return UT_TRUE;
}

const char* XAP_Frame::getTitle(int maxLen) const
{
    const size_t len = strlen(m_szTitle);
    const size_t keep = maxLen < 0 ? 0 : static_cast<size_t>(maxLen);
    // A negative maxLen keeps nothing, so the pointer lands on the terminator. Example: a
    // 20-character title with maxLen 8 is returned from offset 12.
    return len > keep ? m_szTitle + len - keep : m_szTitle;
}

StatusCode XAP_Frame::backup()
{
    PD_Document* doc = dynamic_cast<PD_Document*>(m_pDoc);
    // Only a PD_Document can be exported; any other document gives STATUS_NO_EXPORTER.
    if (!doc)
        return STATUS_NO_EXPORTER;

    const char* name = getFilename();
    // Example: "notes.txt" is backed up as "notes.txt.bak".
    const std::string path = ((name && *name) ? std::string(name) : _untitledText()) + ".bak";

    // Written straight through an exporter: saving under the backup path
    // would make it the document's name and mark the document clean.
    IE_Exp* exporter = nullptr;
    if (IE_Exp::constructExporter(doc, path.c_str(), doc->getLastType(), &exporter) != STATUS_OK ||
        !exporter)
        return STATUS_NO_EXPORTER;
    const StatusCode status = exporter->writeFile(path.c_str());
    delete exporter;
    // Any error from the exporter is reported as STATUS_WRITE_FAILED, and the exporter is deleted
    // in both cases.
    return status == STATUS_OK ? STATUS_OK : STATUS_WRITE_FAILED;
}

// ---------------------------------------------------------------------------
// XAP_Frame: message boxes

XAP_Dialog_MessageBox::tAnswer XAP_Frame::showMessageBox(const char* text,
                                                         XAP_Dialog_MessageBox::tButtons buttons,
                                                         XAP_Dialog_MessageBox::tAnswer defaultAnswer)
{
    raise();
    XAP_DialogFactory* factory = getDialogFactory();
    XAP_Dialog* dialog = factory ? factory->requestDialog(XAP_DIALOG_ID_MESSAGE) : nullptr;
    XAP_Dialog_MessageBox* box = dynamic_cast<XAP_Dialog_MessageBox*>(dialog);
    // Without a factory, a dialog, or a dialog of the message kind, the default answer is returned
    // and nothing is shown; any dialog that was obtained is released first.
    if (!box)
    {
        if (dialog)
            factory->releaseDialog(dialog);
        return defaultAnswer;
    }

    box->setMessage(text);
    box->setButtons(buttons);
    box->setDefaultAnswer(defaultAnswer);
    box->runModal(this);
    // The answer is read before the release, because releasing deletes a dialog that is not
    // persistent.
    const XAP_Dialog_MessageBox::tAnswer answer = box->getAnswer();
    factory->releaseDialog(box);
    return answer;
}

XAP_Dialog_MessageBox::tAnswer XAP_Frame::showMessageBox(XAP_String_Id id,
                                                         XAP_Dialog_MessageBox::tButtons buttons,
                                                         XAP_Dialog_MessageBox::tAnswer defaultAnswer,
                                                         const char* param)
{
    const XAP_StringSet* strings = m_pApp->getStringSet();
    const char* text = strings ? strings->getValue(id) : nullptr;
    // Without param the text goes out unformatted; with one, only its "%s" is replaced, and a
    // missing text gives an empty message.
    if (!param)
        return showMessageBox(text, buttons, defaultAnswer);
    return showMessageBox(XAP_formatOutside(text, {param}).c_str(), buttons, defaultAnswer);
}
