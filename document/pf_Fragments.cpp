#include "pf_Fragments.h"

#include "pf_Frag.h"

namespace
{
// How far back from a changed fragment the known one is looked for; edits
// happen next to the fragment a lookup found, so a few steps suffice and a
// change elsewhere costs no more than them.
const int kKnownReach = 16;
} // namespace

pf_Fragments::pf_Fragments()
    : m_pFirst(nullptr), m_pLast(nullptr), m_totalLength(0), m_pKnown(nullptr), m_knownPos(0)
{
}

pf_Fragments::~pf_Fragments()
{
    while (m_pFirst)
    {
        pf_Frag* pNext = m_pFirst->getNext();
        delete m_pFirst;
        m_pFirst = pNext;
    }
    m_pLast = nullptr;
}

void pf_Fragments::appendFrag(pf_Frag* pf)
{
    // Behind every fragment: no start position changes.
    pf->setNext(nullptr);
    pf->setPrev(m_pLast);
    if (m_pLast)
        m_pLast->setNext(pf);
    else
        m_pFirst = pf;
    m_pLast = pf;
    m_totalLength += pf->getLength();
}

void pf_Fragments::insertFrag(pf_Frag* pfPlace, pf_Frag* pfNew)
{
    _changingAt(pfPlace, false);
    pf_Frag* pfAfter = pfPlace->getNext();
    pfNew->setPrev(pfPlace);
    pfNew->setNext(pfAfter);
    pfPlace->setNext(pfNew);
    if (pfAfter)
        pfAfter->setPrev(pfNew);
    else
        m_pLast = pfNew;
    m_totalLength += pfNew->getLength();
}

void pf_Fragments::unlinkFrag(pf_Frag* pf)
{
    if (!_isLinked(pf))
        return;
    _changingAt(pf, true);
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
    m_totalLength -= pf->getLength();
}

void pf_Fragments::lengthChanged(pf_Frag* pf, unsigned int oldLength)
{
    if (!_isLinked(pf))
        return;
    _changingAt(pf, false);
    m_totalLength = m_totalLength - oldLength + pf->getLength();
}

void pf_Fragments::setKnownPosition(pf_Frag* pf, DocPos pos) const
{
    m_pKnown = pf;
    m_knownPos = pos;
}

pf_Frag* pf_Fragments::getKnownPosition(DocPos* pPos) const
{
    *pPos = m_knownPos;
    return m_pKnown;
}

bool pf_Fragments::_isLinked(const pf_Frag* pf) const
{
    return pf && (pf->getPrev() || m_pFirst == pf);
}

void pf_Fragments::_changingAt(const pf_Frag* pf, bool bLeaving)
{
    if (!m_pKnown)
        return;
    if (pf == m_pKnown)
    {
        if (bLeaving)
            m_pKnown = nullptr;
        return;
    }
    // What changes after the known fragment leaves its start where it is.
    const pf_Frag* p = pf->getPrev();
    for (int i = 0; p && i < kKnownReach; i++, p = p->getPrev())
        if (p == m_pKnown)
            return;
    m_pKnown = nullptr;
}
