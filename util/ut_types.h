// Basic types shared by every layer of the framework.
#ifndef LEKVANO_UT_TYPES_H
#define LEKVANO_UT_TYPES_H

#include <cstdint>
#include <cstddef>

typedef unsigned char UT_Boolean;
#define UT_TRUE ((UT_Boolean)1)
#define UT_FALSE ((UT_Boolean)0)

typedef uint16_t UT_UCS2Char;
typedef uint8_t UT_Byte;
typedef int32_t UT_sint32;
typedef uint32_t UT_uint32;
typedef int16_t UT_sint16;
typedef uint16_t UT_uint16;

// Result of load, save, import and export: 0 is success.
typedef int32_t StatusCode;

enum
{
    STATUS_OK = 0,
    STATUS_FAILED = -1,
    STATUS_NAME_NOT_KEPT = -200,
    STATUS_WRITE_FAILED = -201,
    STATUS_NO_FILENAME = -202,
    STATUS_NO_EXPORTER = -203,
    STATUS_SAVE_REFUSED = -204,
    STATUS_INPUT_UNREADABLE = -301,
    STATUS_OUT_OF_MEMORY = -302,
    STATUS_NO_PICTURE_IMPORTER = -303,
    STATUS_MALFORMED_INPUT = -304,
    STATUS_OUTPUT_FAILED = -306,
    STATUS_PICTURE_REJECTED = -307,
    STATUS_EMPTY_PATH = -308,
    STATUS_NO_STORAGE = -309
};

#endif
