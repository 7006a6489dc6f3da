// Rewrites the RTF file that the exporter wrote into the final output:
// Unicode escapes of Cyrillic and Ukrainian letters, dashes and quotation
// marks become single-byte Windows-1251/ASCII hexadecimal escapes, other
// Unicode escapes are dropped, guillemet escapes become the double quotation
// mark, and the header's code page and font character sets are declared as
// Windows-1251.
#ifndef LEKVANO_CONVERT_H
#define LEKVANO_CONVERT_H

// 0 done, 1 the input cannot be opened or read to its end, 2 the output
// cannot be created, 3 the output could not be written completely.  Each failure prints its
// message on standard output.
int convert(char* in, char* out);

#endif
