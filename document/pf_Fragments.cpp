/*
 * Keeps the fragments as a doubly linked list and, built on the first lookup, a treap in the same
 * order whose nodes carry subtree sums of length, structure marks and section marks. Lookups
 * descend by those sums: the position of a fragment, the fragment that holds or reaches a
 * position, and the nearest structure mark before a fragment. Before the first lookup, appends
 * only extend the list; after it, each append, insert and unlink also updates the tree, and
 * lengthChanged must follow every length change of a linked fragment. Priorities come from a
 * fixed-seed xorshift, so the same edits give the same tree.
 */
#include "pf_Fragments.h"

#include <vector>

#include "pf_Frag.h"
#include "pf_Frag_Strux.h"

// The seed must be nonzero: xorshift32 turns 0 into 0, so every priority would come out equal.
pf_Fragments::pf_Fragments()
    : m_pFirst(nullptr), m_pLast(nullptr), m_pRoot(nullptr), m_seed(2463534242u),
      m_bIndexed(false), m_steps(0)
{
}

// Deleting the list deletes each fragment, and the tree nodes go with them because they live
// inside the fragments.
pf_Fragments::~pf_Fragments()
{
    while (m_pFirst)
    {
        pf_Frag* pNext = m_pFirst->getNext();
        delete m_pFirst;
        m_pFirst = pNext;
    }
    m_pLast = nullptr;
    m_pRoot = nullptr;
}

void pf_Fragments::appendFrag(pf_Frag* pf)
{
    pf_Frag* pfOldLast = m_pLast;
    pf->setNext(nullptr);
    pf->setPrev(m_pLast);
    if (m_pLast)
        m_pLast->setNext(pf);
    else
        m_pFirst = pf;
    m_pLast = pf;
    // The last fragment is the rightmost node: it has no right child.
    if (m_bIndexed)
        _link(pfOldLast, false, pf);
}

// pfNew goes directly after pfPlace, which must be linked; the tree is built first so that there
// is one to update.
void pf_Fragments::insertFrag(pf_Frag* pfPlace, pf_Frag* pfNew)
{
    _index();
    pf_Frag* pfAfter = pfPlace->getNext();
    pfNew->setPrev(pfPlace);
    pfNew->setNext(pfAfter);
    pfPlace->setNext(pfNew);
    if (pfAfter)
        pfAfter->setPrev(pfNew);
    else
        m_pLast = pfNew;

    // Directly after pfPlace in the tree's order: its right child, or the
    // left child of the first node of its right subtree.
    pf_Frag* pfAt = _node(pfPlace).right;
    if (!pfAt)
    {
        _link(pfPlace, false, pfNew);
        return;
    }
    while (_node(pfAt).left)
        pfAt = _node(pfAt).left;
    _link(pfAt, true, pfNew);
}

void pf_Fragments::unlinkFrag(pf_Frag* pf)
{
    // A fragment that is not linked is left alone.
    if (!isLinked(pf))
        return;
    _index();

    // Turned down to a leaf, then cut off.
    for (;;)
    {
        const pf_FragNode& n = _node(pf);
        if (!n.left && !n.right)
            break;
        // Lifting the child with the higher priority keeps heap order while pf sinks; a leaf's
        // sums can then be taken off its ancestors alone.
        const bool bLeft = n.left && (!n.right || _node(n.left).priority > _node(n.right).priority);
        _rotateUp(bLeft ? n.left : n.right);
    }
    _addToAncestors(pf, true);
    _replaceChild(_node(pf).parent, pf, nullptr);
    // Cleared so that a later link starts from an empty node; the list links below are cleared
    // too, so isLinked reports pf unlinked afterwards.
    _node(pf) = pf_FragNode();

    pf_Frag* pPrev = pf->setPrev(nullptr);
    pf_Frag* pNext = pf->setNext(nullptr);
    if (pPrev)
        pPrev->setNext(pNext);
    else
        m_pFirst = pNext;
    if (pNext)
        pNext->setPrev(pPrev);
    else
        m_pLast = pPrev;
}

// Called after the length has changed; before indexing nothing is kept, because _index counts the
// current lengths. Example: 5 to 3 gives delta 0xFFFFFFFE, and adding it to each sum takes off 2.
void pf_Fragments::lengthChanged(pf_Frag* pf, unsigned int oldLength)
{
    if (!isLinked(pf) || !m_bIndexed)
        return;
    // Unsigned sums: adding the difference modulo 2^32 is exact.
    const DocPos delta = pf->getLength() - oldLength;
    for (pf_Frag* p = pf; p; p = _node(p).parent)
        _node(p).length += delta;
}

DocPos pf_Fragments::getTotalLength() const
{
    _index();
    // An empty list has no root and so a total of 0.
    return _subtreeLength(m_pRoot);
}

bool pf_Fragments::isLinked(const pf_Frag* pf) const
{
    // Only the first fragment lacks a previous link, so a fragment with a null previous link that
    // is not m_pFirst reads as unlinked.
    return pf && (pf->getPrev() || m_pFirst == pf);
}

// The position is the length of everything before pf: its left subtree, plus, for each ancestor it
// lies right of, that ancestor and its left subtree. Example: a left subtree of 2 under a right
// child whose parent has length 3 and a left subtree of 4 gives 2 + 4 + 3 = 9.
DocPos pf_Fragments::getPosition(const pf_Frag* pf) const
{
    _index();
    DocPos pos = _subtreeLength(_node(pf).left);
    for (const pf_Frag* p = pf; _node(p).parent; p = _node(p).parent)
    {
        m_steps++;
        const pf_Frag* pfParent = _node(p).parent;
        if (_node(pfParent).right == p)
            pos += _subtreeLength(_node(pfParent).left) + pfParent->getLength();
    }
    return pos;
}

// Finds the first fragment whose end is past pos, so zero-length fragments at pos are passed over.
// Example: runs of 3 and 4: pos 3 gives the second run with start 3; pos 7 or more gives the last
// fragment with start 7.
pf_Frag* pf_Fragments::findHolding(DocPos pos, DocPos* pStart) const
{
    return _findByEnd(pos, false, pStart);
}

// Finds the first fragment whose end is at or past pos. Example: runs of 3 and 4: pos 3 gives the
// first run; pos 0 gives the first fragment.
pf_Frag* pf_Fragments::findReaching(DocPos pos) const
{
    return _findByEnd(pos, true, nullptr);
}

pf_Frag_Strux* pf_Fragments::findStruxBefore(const pf_Frag* pf, bool bIncluding) const
{
    return _findStruxBefore(pf, bIncluding, kAnyStrux);
}

pf_Frag_Strux* pf_Fragments::findStruxOfTypeBefore(const pf_Frag* pf, bool bIncluding,
                                                   _PTStruxType pts) const
{
    return _findStruxBefore(pf, bIncluding, pts);
}

// Checks that an in-order walk matches the list, and checks each parent link, heap order and
// stored sum; an empty list passes.
bool pf_Fragments::checkTree() const
{
    _index();
    if (m_pRoot && _node(m_pRoot).parent)
        return false;
    // In order, against the list.
    std::vector<const pf_Frag*> stack;
    const pf_Frag* pfList = m_pFirst;
    const pf_Frag* p = m_pRoot;
    while (p || !stack.empty())
    {
        for (; p; p = _node(p).left)
            stack.push_back(p);
        p = stack.back();
        stack.pop_back();
        if (p != pfList)
            return false;
        pfList = pfList->getNext();

        const pf_FragNode& n = _node(p);
        for (const pf_Frag* pfChild : {n.left, n.right})
            if (pfChild && (_node(pfChild).parent != p || _node(pfChild).priority > n.priority))
                return false;
        const pf_FragNode counted = _recounted(p);
        if (n.length != counted.length || n.marks != counted.marks ||
            n.sections != counted.sections)
            return false;
        p = n.right;
    }
    // Non-null here means the tree left part of the list out.
    return pfList == nullptr;
}

pf_FragNode& pf_Fragments::_node(const pf_Frag* pf)
{
    return const_cast<pf_Frag*>(pf)->m_node;
}

DocPos pf_Fragments::_subtreeLength(const pf_Frag* pf)
{
    return pf ? _node(pf).length : 0;
}

bool pf_Fragments::_isStrux(const pf_Frag* pf, int which)
{
    return pf->getType() == pf_Frag::FRAG_STRUX &&
           (which == kAnyStrux || static_cast<const pf_Frag_Strux*>(pf)->getStruxType() == which);
}

// Kinds other than sections are counted together as all marks less section marks, so each node
// keeps only two counts.
uint32_t pf_Fragments::_subtreeMarks(const pf_Frag* pf, int which)
{
    if (!pf)
        return 0;
    const pf_FragNode& n = _node(pf);
    switch (which)
    {
    case kAnyStrux:
        return n.marks;
    case STRUX_SECTION:
        return n.sections;
    default:
        return n.marks - n.sections;
    }
}

pf_Frag* pf_Fragments::_findByEnd(DocPos pos, bool bReaching, DocPos* pStart) const
{
    _index();
    // Ends grow along the list: descend to the first one past pos.
    DocPos base = 0;
    pf_Frag* p = m_pRoot;
    while (p)
    {
        m_steps++;
        const pf_FragNode& n = _node(p);
        const DocPos leftEnd = base + _subtreeLength(n.left);
        // leftEnd is the end of the last fragment on the left; when it already passes pos, the
        // fragment sought lies on the left.
        if (n.left && (bReaching ? leftEnd >= pos : leftEnd > pos))
        {
            p = n.left;
            continue;
        }
        const DocPos end = leftEnd + p->getLength();
        if (bReaching ? end >= pos : end > pos)
        {
            if (pStart)
                *pStart = leftEnd;
            return p;
        }
        base = end;
        p = n.right;
    }
    // Past every end: the walk went right all the way, so base is the
    // total length.
    if (pStart)
        *pStart = base;
    return m_pLast;
}

pf_Frag_Strux* pf_Fragments::_findStruxBefore(const pf_Frag* pf, bool bIncluding,
                                              int which) const
{
    _index();
    if (bIncluding && _isStrux(pf, which))
        return static_cast<pf_Frag_Strux*>(const_cast<pf_Frag*>(pf));
    // The left subtree holds the fragments directly before pf, so its last match is the nearest
    // one.
    if (_subtreeMarks(_node(pf).left, which))
        return _lastStruxUnder(_node(pf).left, which);
    // Up to the first ancestor that pf follows; it and its left subtree
    // come before pf, nearest first.
    for (const pf_Frag* p = pf; _node(p).parent; p = _node(p).parent)
    {
        m_steps++;
        const pf_Frag* pfParent = _node(p).parent;
        // pf is in the parent's left subtree, so the parent comes after it and is skipped.
        if (_node(pfParent).right != p)
            continue;
        if (_isStrux(pfParent, which))
            return static_cast<pf_Frag_Strux*>(const_cast<pf_Frag*>(pfParent));
        if (_subtreeMarks(_node(pfParent).left, which))
            return _lastStruxUnder(_node(pfParent).left, which);
    }
    return nullptr;
}

// Takes the right subtree when it has a match, then the node itself, then the left, giving the
// last match in order; callers pass only a subtree whose count is nonzero.
pf_Frag_Strux* pf_Fragments::_lastStruxUnder(const pf_Frag* pfTop, int which) const
{
    for (const pf_Frag* p = pfTop; p;)
    {
        m_steps++;
        const pf_FragNode& n = _node(p);
        if (_subtreeMarks(n.right, which))
            p = n.right;
        else if (_isStrux(p, which))
            return static_cast<pf_Frag_Strux*>(const_cast<pf_Frag*>(p));
        else
            p = n.left;
    }
    return nullptr;
}

// Example: priorities 5, 9 and 2 for A, B and C: B pops A to its left, C becomes B's right child,
// the spine ends as B, C and the root is B. Popping from the back sums C before B, so children are
// summed before their parents.
void pf_Fragments::_index() const
{
    if (m_bIndexed)
        return;
    m_bIndexed = true;
    // Built in one pass over the list, with the tree's right spine on a
    // stack: a node leaves the spine with its subtree complete, and its
    // sums are made then.
    std::vector<pf_Frag*> spine;
    for (pf_Frag* pf = m_pFirst; pf; pf = pf->getNext())
    {
        pf_FragNode& n = _node(pf);
        n = pf_FragNode();
        n.priority = _nextPriority();
        while (!spine.empty() && _node(spine.back()).priority < n.priority)
        {
            n.left = spine.back();
            spine.pop_back();
            _recount(n.left);
        }
        if (n.left)
            _node(n.left).parent = pf;
        if (!spine.empty())
        {
            _node(spine.back()).right = pf;
            n.parent = spine.back();
        }
        spine.push_back(pf);
    }
    m_pRoot = spine.empty() ? nullptr : spine.front();
    for (; !spine.empty(); spine.pop_back())
        _recount(spine.back());
}

// Uses the stored sums of the children, so they must already be correct.
pf_FragNode pf_Fragments::_recounted(const pf_Frag* pf)
{
    pf_FragNode n = _node(pf);
    n.length = _subtreeLength(n.left) + pf->getLength() + _subtreeLength(n.right);
    n.marks = _subtreeMarks(n.left, kAnyStrux) + _isStrux(pf, kAnyStrux) +
              _subtreeMarks(n.right, kAnyStrux);
    n.sections = _subtreeMarks(n.left, STRUX_SECTION) + _isStrux(pf, STRUX_SECTION) +
                 _subtreeMarks(n.right, STRUX_SECTION);
    return n;
}

void pf_Fragments::_recount(pf_Frag* pf)
{
    _node(pf) = _recounted(pf);
}

// Starts at the parent, since pf's own node is not changed. Example: removing a run of 3 adds
// 0xFFFFFFFD, taking 3 off each ancestor's length.
void pf_Fragments::_addToAncestors(pf_Frag* pf, bool bRemove)
{
    // Unsigned sums: taking away is adding the negated amount.
    const uint32_t sign = bRemove ? ~0u : 1u;
    const DocPos length = sign * pf->getLength();
    const uint32_t marks = sign * _isStrux(pf, kAnyStrux);
    const uint32_t sections = sign * _isStrux(pf, STRUX_SECTION);
    for (pf_Frag* p = _node(pf).parent; p; p = _node(p).parent)
    {
        pf_FragNode& n = _node(p);
        n.length += length;
        n.marks += marks;
        n.sections += sections;
    }
}

// pf must have a parent. The inner child moves across to the old parent, which is recounted first
// because it is now pf's child; ancestors keep their sums, since the subtree holds the same
// fragments.
void pf_Fragments::_rotateUp(pf_Frag* pf)
{
    pf_FragNode& n = _node(pf);
    pf_Frag* pfParent = n.parent;
    pf_FragNode& np = _node(pfParent);
    pf_Frag* pfGrand = np.parent;
    if (np.left == pf)
    {
        np.left = n.right;
        if (n.right)
            _node(n.right).parent = pfParent;
        n.right = pfParent;
    }
    else
    {
        np.right = n.left;
        if (n.left)
            _node(n.left).parent = pfParent;
        n.left = pfParent;
    }
    np.parent = pf;
    n.parent = pfGrand;
    _replaceChild(pfGrand, pfParent, pf);
    _recount(pfParent);
    _recount(pf);
}

void pf_Fragments::_replaceChild(pf_Frag* pfParent, const pf_Frag* pfOld, pf_Frag* pfNew)
{
    // A null parent means pfOld was the root.
    if (!pfParent)
        m_pRoot = pfNew;
    else if (_node(pfParent).left == pfOld)
        _node(pfParent).left = pfNew;
    else
        _node(pfParent).right = pfNew;
}

// The chosen child of pfAt must be empty, and with a null pfAt the tree must be empty; pfNew
// becomes a leaf, its sums go to its ancestors, and it rises until heap order holds.
void pf_Fragments::_link(pf_Frag* pfAt, bool bLeft, pf_Frag* pfNew)
{
    pf_FragNode& n = _node(pfNew);
    n = pf_FragNode();
    n.parent = pfAt;
    n.priority = _nextPriority();
    _recount(pfNew);
    if (!pfAt)
    {
        m_pRoot = pfNew;
        return;
    }
    (bLeft ? _node(pfAt).left : _node(pfAt).right) = pfNew;
    _addToAncestors(pfNew, false);
    while (n.parent && _node(n.parent).priority < n.priority)
        _rotateUp(pfNew);
}

// From a nonzero seed xorshift32 never gives 0.
uint32_t pf_Fragments::_nextPriority() const
{
    // xorshift32: cheap, and the same tree for the same edits every run.
    m_seed ^= m_seed << 13;
    m_seed ^= m_seed >> 17;
    m_seed ^= m_seed << 5;
    return m_seed;
}
