#include "pf_Fragments.h"

#include "pf_Frag.h"

pf_Fragments::pf_Fragments() : m_pFirst(nullptr), m_pLast(nullptr)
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
    pf->setNext(nullptr);
    pf->setPrev(m_pLast);
    if (m_pLast)
        m_pLast->setNext(pf);
    else
        m_pFirst = pf;
    m_pLast = pf;
}

void pf_Fragments::insertFrag(pf_Frag* pfPlace, pf_Frag* pfNew)
{
    pf_Frag* pfAfter = pfPlace->getNext();
    pfNew->setPrev(pfPlace);
    pfNew->setNext(pfAfter);
    pfPlace->setNext(pfNew);
    if (pfAfter)
        pfAfter->setPrev(pfNew);
    else
        m_pLast = pfNew;
}

void pf_Fragments::unlinkFrag(pf_Frag* pf)
{
    pf_Frag* pPrev = pf->setPrev(nullptr);
    pf_Frag* pNext = pf->setNext(nullptr);
    if (pPrev)
        pPrev->setNext(pNext);
    else if (m_pFirst == pf)
        m_pFirst = pNext;
    if (pNext)
        pNext->setPrev(pPrev);
    else if (m_pLast == pf)
        m_pLast = pPrev;
}
