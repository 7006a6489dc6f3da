// The doubly linked list of a piece table's fragments; it owns them.
//
// Beside the list it keeps a balanced tree of the same fragments in the same
// order (a treap: ordered as the list, heap-ordered by a random priority per
// fragment), whose nodes hold the length, the number of structure marks and
// the number of section marks of their subtree.  Finding the fragment at a position, a fragment's
// position and the nearest mark before a fragment thus take steps in the
// order of the logarithm of the number of fragments, however many edits
// came before; the walks keep using the list.  Until something looks up in
// the list or changes it elsewhere than at its end (while a document
// loads), appends and length changes touch the list alone: the tree is
// built in one pass when first needed, and kept from then on.
#ifndef LEKVANO_PF_FRAGMENTS_H
#define LEKVANO_PF_FRAGMENTS_H

#include <cstdint>

#include "pt_Types.h"

class pf_Frag;
class pf_Frag_Strux;
struct pf_FragNode;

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
    DocPos getTotalLength() const;

    bool isLinked(const pf_Frag* pf) const;
    // The sum of the lengths of the fragments before pf, which is linked.
    DocPos getPosition(const pf_Frag* pf) const;
    // The first fragment that ends after pos (that is, holds it), and its
    // start.  When none does, the last fragment (the end marker of an
    // editable document) and the total length, as every lookup past the
    // end wants; null only for an empty list.
    pf_Frag* findHolding(DocPos pos, DocPos* pStart) const;
    // The first fragment that ends at or after pos; the last fragment when
    // none does.
    pf_Frag* findReaching(DocPos pos) const;
    // The nearest structure mark before pf (pf itself too when bIncluding);
    // null when there is none.  pf is linked.
    pf_Frag_Strux* findStruxBefore(const pf_Frag* pf, bool bIncluding) const;
    // The same for a mark of one type.
    pf_Frag_Strux* findStruxOfTypeBefore(const pf_Frag* pf, bool bIncluding,
                                         _PTStruxType pts) const;

    // The tree nodes the searches above have visited, for tests that show
    // how their work grows.
    uint64_t getSteps() const { return m_steps; }
    // Whether every node's sums, parent link and priority agree with its
    // children, and the tree holds the list's fragments in the list's order.
    bool checkTree() const;

private:
    // Which marks a search for a mark takes: kAnyStrux or a _PTStruxType.
    static const int kAnyStrux = -1;

    static pf_FragNode& _node(const pf_Frag* pf);
    static DocPos _subtreeLength(const pf_Frag* pf);
    static bool _isStrux(const pf_Frag* pf, int which);
    static uint32_t _subtreeMarks(const pf_Frag* pf, int which);
    // The first fragment whose end is past pos (or at it, with bReaching),
    // else the last one, whose start is then taken as the total length.
    pf_Frag* _findByEnd(DocPos pos, bool bReaching, DocPos* pStart) const;
    pf_Frag_Strux* _findStruxBefore(const pf_Frag* pf, bool bIncluding, int which) const;
    // The last mark in the subtree under pfTop, which holds one.
    pf_Frag_Strux* _lastStruxUnder(const pf_Frag* pfTop, int which) const;
    // Builds the tree of the list unless it is built.
    void _index() const;
    // pf's node with the sums that its own fragment and its children's sums
    // make, for the tree's upkeep and for its check alike.
    static pf_FragNode _recounted(const pf_Frag* pf);
    // Stores those sums in pf's node.
    static void _recount(pf_Frag* pf);
    // Adds pf's own contribution to (or, with bRemove, takes it from) every
    // node above pf.
    void _addToAncestors(pf_Frag* pf, bool bRemove);
    // pfNew takes pfOld's place under pfParent (at the root when null).
    void _replaceChild(pf_Frag* pfParent, const pf_Frag* pfOld, pf_Frag* pfNew);
    // Turns the tree at pf's parent so that pf takes its parent's place.
    void _rotateUp(pf_Frag* pf);
    // Hangs pfNew under pfAt (as its left child when bLeft) and lifts it to
    // where its priority belongs.
    void _link(pf_Frag* pfAt, bool bLeft, pf_Frag* pfNew);
    uint32_t _nextPriority() const;

    pf_Frag* m_pFirst;
    pf_Frag* m_pLast;
    mutable pf_Frag* m_pRoot;
    mutable uint32_t m_seed;
    mutable bool m_bIndexed; // the tree holds every fragment of the list
    mutable uint64_t m_steps;
};

#endif
