// The save inspector's commands, apart from main() so tests can run them:
//   zodirid-save dump FILE    the save as readable JSON: each number with its BSON type
//                             ({"$numberInt": "3"}, {"$numberLong": ...}, {"$numberDouble": ...}),
//                             dates as ISO 8601 UTC ({"$date": "2016-11-17T21:14:00.000Z"})
//   zodirid-save check FILE   validates the file as a save; prints a summary, or the reason it is not
//                             a sound save
// Exit codes: 0 fine, 1 the file is missing or not a sound save, 2 a bad command line.
#pragma once

#include <ostream>
#include <string>
#include <vector>

int RunSaveTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
