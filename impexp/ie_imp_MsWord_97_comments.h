// The comment tables of a Word document, as the Word library reads them
// while it walks the text: the table of the comments' references, the names
// that tie a comment over a range of text to its bookmark, and the tables
// of the bookmarks' first and last positions.
//
// The library trusts these tables.  It looks up the bookmark of the n-th
// comment as the n-th bookmark, which holds only while every comment before
// it has a range too, and follows the numbers the tables hold into the
// tables it made of them without looking at their sizes.  A sound file with
// a comment at a point before one over a range makes it read past its
// table of bookmarks.  The importer writes nothing of a comment's range, so
// bookmarks the library would read wrongly are kept from it: it then takes
// every comment for one at a point, and their text is read as before.
#ifndef LEKVANO_IE_IMP_MSWORD_97_COMMENTS_H
#define LEKVANO_IE_IMP_MSWORD_97_COMMENTS_H

struct _wvParseStruct;

class IE_Imp_MsWord_97_Comments
{
public:
    // What the library is not given of a file's comment tables.
    enum Withheld
    {
        kNothing,
        // The bookmarks of the comments: every comment is one at a point.
        kBookmarks,
        // Every comment table, the reference table being damaged (of a
        // length no count of entries makes, or past its stream).
        kAllTables
    };

    // Checks the comment tables of the file before the library walks it,
    // and takes out of the parse state's information block those the
    // library would read past.  The comments' text is part of the file's
    // text, and is read whatever is withheld.
    static Withheld withholdUnsafeTables(_wvParseStruct* ps);
};

#endif
