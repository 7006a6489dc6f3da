// Storage of a piece table: the document's characters and its formatting
// sets, in two halves (filled while loading, and while editing). Index words
// carry the half in bit 31.
#ifndef LEKVANO_PT_VARSET_H
#define LEKVANO_PT_VARSET_H

#include <string>
#include <unordered_map>
#include <vector>

#include "ut_types.h"
#include "ut_vector.h"
#include "ut_growbuf.h"
#include "pt_Types.h"
#include "pp_AttrProp.h"

// The stored sets of one half, in order of storage. Owns its sets.
class pp_TableAttrProp
{
public:
    pp_TableAttrProp();
    ~pp_TableAttrProp();

    pp_TableAttrProp(const pp_TableAttrProp&) = delete;
    pp_TableAttrProp& operator=(const pp_TableAttrProp&) = delete;

    // On success the table owns the set.
    UT_Boolean addAP(PP_AttrProp* set, unsigned int* subscript);
    UT_Boolean createAP(unsigned int* subscript);
    UT_Boolean createAP(const char** attributes, const char** properties, unsigned int* subscript);
    UT_Boolean createAP(const UT_Vector* attributes, unsigned int* subscript);

    // The first stored set that is an exact match.
    UT_Boolean findMatch(const PP_AttrProp* set, unsigned int* subscript) const;
    const PP_AttrProp* getAP(unsigned int subscript) const;

private:
    void _catchUp() const;

    UT_Vector m_vecTable;
    // Read-only sets by a hash of their contents that equal sets share, so
    // that a search looks at few sets instead of all of them; sets not
    // read-only yet (they may still change) are compared one by one.  Both
    // are brought up to date by the search, in ascending subscripts.
    mutable std::unordered_map<size_t, std::vector<unsigned int>> m_byContent;
    mutable std::vector<unsigned int> m_unsealed;
    mutable unsigned int m_iIndexed = 0;
};

class pt_VarSet
{
public:
    pt_VarSet();
    ~pt_VarSet();

    pt_VarSet(const pt_VarSet&) = delete;
    pt_VarSet& operator=(const pt_VarSet&) = delete;

    void setPieceTableState(_PTState state);

    UT_Boolean appendBuf(const UT_UCS2Char* text, unsigned int length, BufIndex* out);
    // Room for length more characters in the current half.
    UT_Boolean reserveBuf(unsigned int length);
    UT_Boolean storeAP(const char** attributes, APIndex* out);
    UT_Boolean storeAP(const UT_Vector* attributes, APIndex* out);

    // Valid only until the next append to the same half.
    const UT_UCS2Char* getPointer(BufIndex index) const;
    BufIndex getBufIndex(BufIndex index, unsigned int offset) const;
    UT_Boolean isContiguous(BufIndex first, unsigned int length, BufIndex next) const;

    const PP_AttrProp* getAP(APIndex index) const;
    UT_Boolean mergeAP(_PTChangeFmt mode, APIndex oldIndex, const char** attributes,
                       const char** properties, APIndex* out);
    // Takes the (read-only) set over in every case.
    UT_Boolean addIfUniqueAP(PP_AttrProp* set, APIndex* out);

private:
    UT_Boolean _finishConstruction();

    static APIndex _makeAPIndex(unsigned int half, unsigned int subscript);
    static BufIndex _makeBufIndex(unsigned int half, unsigned int offset);
    static unsigned int _varsetFromAPIndex(APIndex index);
    static unsigned int _varsetFromBufIndex(BufIndex index);
    static unsigned int _subscriptFromAPIndex(APIndex index);
    static unsigned int _subscriptFromBufIndex(BufIndex index);

    UT_Boolean m_bInitialized;
    unsigned int m_currentVarSet;
    UT_GrowBuf m_buffer[2];
    pp_TableAttrProp m_tableAttrProp[2];
    // Attribute lists already stored, by their text, with the index they
    // got: an importer hands over the same few lists for every run of text,
    // and each would otherwise be parsed and searched for again.  Stored
    // sets never change, so a remembered index stays right.
    std::unordered_map<std::string, APIndex> m_storedLists;
    // The text of the list being stored.
    std::string m_listText;
};

#endif
