#pragma once

// Result codes of the file, folder and LZ calls: the codes of the system the program was
// written against, which its callers compare and show.

#include <cstdint>

namespace zfs {

inline constexpr int ERROR_SUCCESS = 0;
inline constexpr int ERROR_FILE_NOT_FOUND = 2; // the folder exists, the file does not
inline constexpr int ERROR_PATH_NOT_FOUND = 3; // a folder of the path does not exist
inline constexpr int ERROR_ACCESS_DENIED = 5;
inline constexpr int ERROR_NOT_SAME_DEVICE = 17; // a folder cannot be moved to another drive
inline constexpr int ERROR_WRITE_FAULT = 29;
inline constexpr int ERROR_READ_FAULT = 30;
inline constexpr int ERROR_GEN_FAILURE = 31;       // any other failure
inline constexpr int ERROR_SHARING_VIOLATION = 32; // the file is in use (copied onto itself)
inline constexpr int ERROR_FILE_EXISTS = 80;       // copy without overwrite onto an existing file
inline constexpr int ERROR_DISK_FULL = 112;
inline constexpr int ERROR_INVALID_NAME = 123;
inline constexpr int ERROR_DIR_NOT_EMPTY = 145;
inline constexpr int ERROR_ALREADY_EXISTS = 183; // folder creation or move onto an existing name
inline constexpr int ERROR_FILENAME_EXCED_RANGE = 206;
inline constexpr int ERROR_FILE_TOO_LARGE = 223; // longer than the reader accepts

// Results of the LZ expand-or-copy (negative; a non-negative result is the length written).
inline constexpr std::int64_t LZERROR_BADINHANDLE = -1;  // the source cannot be opened
inline constexpr std::int64_t LZERROR_BADOUTHANDLE = -2; // the target cannot be created
inline constexpr std::int64_t LZERROR_READ = -3;         // the source is cut short or unreadable
inline constexpr std::int64_t LZERROR_WRITE = -4;        // the target cannot be written
inline constexpr std::int64_t LZERROR_UNKNOWNALG = -8;   // compressed by an unknown method

} // namespace zfs
