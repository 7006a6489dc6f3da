// The doubly linked list of a piece table's fragments; it owns them.
#ifndef LEKVANO_PF_FRAGMENTS_H
#define LEKVANO_PF_FRAGMENTS_H

#include "pt_Types.h"

class pf_Frag;

class pf_Fragments
{
public:
    pf_Fragments();
    ~pf_Fragments(); // deletes every fragment, first to last
    pf_Fragments(const pf_Fragments&) = delete;
    pf_Fragments& operator=(const pf_Fragments&) = delete;

    void appendFrag(pf_Frag* pf);
    // Puts pfNew directly after pfPlace.
    void insertFrag(pf_Frag* pfPlace, pf_Frag* pfNew);
    // Takes pf out of the list without deleting it.
    void unlinkFrag(pf_Frag* pf);
    // A fragment of the list (or one not yet in it) changed its length,
    // which was oldLength.
    void lengthChanged(pf_Frag* pf, unsigned int oldLength);

    pf_Frag* getFirst() const { return m_pFirst; }
    pf_Frag* getLast() const { return m_pLast; }
    // The sum of the lengths of the fragments in the list.
    DocPos getTotalLength() const { return m_totalLength; }

    // A fragment whose start position is known, so that a position lookup
    // near it need not count from the first fragment.  A change of the
    // list or of a length just after the fragment keeps it; any other
    // change forgets it (null).
    void setKnownPosition(pf_Frag* pf, DocPos pos) const;
    pf_Frag* getKnownPosition(DocPos* pPos) const;

private:
    bool _isLinked(const pf_Frag* pf) const;
    // pf is about to change or go: the known position survives only when
    // pf lies shortly after it (or is it, and stays).
    void _changingAt(const pf_Frag* pf, bool bLeaving);

    pf_Frag* m_pFirst;
    pf_Frag* m_pLast;
    DocPos m_totalLength;
    mutable pf_Frag* m_pKnown;
    mutable DocPos m_knownPos;
};

#endif
