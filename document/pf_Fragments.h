// The doubly linked list of a piece table's fragments; it owns them.
#ifndef LEKVANO_PF_FRAGMENTS_H
#define LEKVANO_PF_FRAGMENTS_H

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

    pf_Frag* getFirst() const { return m_pFirst; }
    pf_Frag* getLast() const { return m_pLast; }

private:
    pf_Frag* m_pFirst;
    pf_Frag* m_pLast;
};

#endif
