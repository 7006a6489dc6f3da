// Test helper: a document in its loading state, filled by appends as an
// importer fills it, that a test may turn editable.
#ifndef LEKVANO_TESTS_COMMON_LOADING_DOC_H
#define LEKVANO_TESTS_COMMON_LOADING_DOC_H

#include "pd_Document.h"
#include "pt_PieceTable.h"

class LoadingDocument : public PD_Document
{
public:
    LoadingDocument()
    {
        m_pPieceTable = new pt_PieceTable(this);
        m_pPieceTable->setPieceTableState(PTSTATE_LOADING);
    }
    void finishLoading()
    {
        m_pPieceTable->setPieceTableState(PTSTATE_EDITING);
        _setClean();
    }
    pt_PieceTable* pieceTable() const { return m_pPieceTable; }
};

#endif
