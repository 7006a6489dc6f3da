// Rewrites the RTF file that the exporter wrote into the final output in
// Windows-1251: every Unicode or hexadecimal escape of a character the code
// page holds becomes its single-byte hexadecimal escape (dashes fold to the
// hyphen-minus, quotation marks and guillemets to the double quotation
// mark), every other character is left as or becomes a Unicode escape, and
// the header's code page and font character sets are declared as
// Windows-1251.  The font table's names are in Windows-1251 already and keep
// their escapes.
#ifndef LEKVANO_CONVERT_H
#define LEKVANO_CONVERT_H

// A ConvertResult (exit_status.h): done, the input cannot be opened or read
// to its end, the output cannot be created, or the output could not be
// written completely.  Each failure prints its message on standard output.
// The output is written into a new file in its folder and takes the
// output's place only when complete (replace.h), so a failure leaves an
// existing output as it was; the program's own standard output or error, a
// device or a FIFO is written in place.  A temporary file of this run's own
// is read only while it is still the file the run created.
int convert(char* in, char* out);

#endif
