// A fragment's place in the balanced tree that pf_Fragments keeps beside
// its list: the tree is in list order, and each node holds the sums of its
// subtree, so that a position, a fragment's position and the nearest mark
// are found in a number of steps that grows with the logarithm of the
// number of fragments.
#ifndef LEKVANO_PF_FRAGNODE_H
#define LEKVANO_PF_FRAGNODE_H

#include <cstdint>

#include "pt_Types.h"

class pf_Frag;

struct pf_FragNode
{
    pf_Frag* parent = nullptr;
    pf_Frag* left = nullptr;
    pf_Frag* right = nullptr;
    // Heap order of the tree: no child's priority is above its parent's.
    uint32_t priority = 0;
    DocPos length = 0;     // of the fragments in the subtree
    uint32_t marks = 0;    // structure marks in the subtree
    uint32_t sections = 0; // section marks among them
};

#endif
