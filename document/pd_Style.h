// Named styles of a document.  A style is a stored formatting set whose
// attributes include "name", "type", "basedon" and "followedby".
#ifndef LEKVANO_PD_STYLE_H
#define LEKVANO_PD_STYLE_H

#include "pt_Types.h"
#include "ut_types.h"

class pt_PieceTable;

class PD_Style
{
public:
    PD_Style(pt_PieceTable* pPT, APIndex indexAP);
    virtual ~PD_Style();
    PD_Style(const PD_Style&) = delete;
    PD_Style& operator=(const PD_Style&) = delete;

    virtual UT_Boolean isUserDefined() const { return UT_TRUE; }

    APIndex getIndexAP() const { return m_indexAP; }
    UT_Boolean setIndexAP(APIndex indexAP);

    // Lookups in the style's own set.
    UT_Boolean getAttribute(const char* szName, const char*& szValue) const;
    UT_Boolean getProperty(const char* szName, const char*& szValue) const;

    // The styles named by "basedon" and "followedby", resolved once found;
    // null when there is none.
    PD_Style* getBasedOn() const;
    PD_Style* getFollowedBy() const;

    UT_Boolean isUsed() const { return isUserDefined(); }
    UT_Boolean isCharStyle() const;

protected:
    PD_Style* _resolve(const char* szAttribute, PD_Style*& pCache) const;

    pt_PieceTable* m_pPT;
    APIndex m_indexAP;
    mutable PD_Style* m_pBasedOn;
    mutable PD_Style* m_pFollowedBy;
};

// A style the piece table creates itself; user-defined once a loaded
// document has redefined it.
class PD_BuiltinStyle : public PD_Style
{
public:
    PD_BuiltinStyle(pt_PieceTable* pPT, APIndex indexAP);
    ~PD_BuiltinStyle() override;

    UT_Boolean isUserDefined() const override { return m_indexAP != m_indexAPOrig; }

protected:
    APIndex m_indexAPOrig;
};

#endif
