#pragma once

// The application log's file, in the working folder (CGlobalHandler::WriteApplicationLog).
inline constexpr char kApplicationLogFile[] = ".\\appln.log";
