// UTF-8 text export: the plain text exporter's lines in UTF-8 (a surrogate
// pair as the four bytes of its character), no byte-order mark.
#ifndef LEKVANO_IE_EXP_UTF8_H
#define LEKVANO_IE_EXP_UTF8_H

#include "ie_exp_Text.h"

class s_UTF8_Listener : public s_TextLines_Listener
{
public:
    s_UTF8_Listener(PD_Document* pDocument, IE_Exp* pie, UT_Boolean bToRange);

protected:
    unsigned int _encode(uint32_t c, unsigned char* out) const override;
};

class IE_Exp_UTF8 : public IE_Exp_Walker<s_UTF8_Listener>,
                    public IE_ExpRow<IE_Exp_UTF8, IE_Format_UTF8>
{
public:
    using IE_Exp_Walker::IE_Exp_Walker;

protected:
    StatusCode _writeDocument() override;
};

#endif
