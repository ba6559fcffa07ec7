// Start-up care that well-made Unix programs take: standard input, output and error are open.
#pragma once

namespace norvanta {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that no file the program
// opens later (a database it reads, say) becomes its standard output and receives what it
// prints. The stand-in is opened for the other direction (standard input for writing, output and
// error for reading), so that using it fails as the closed descriptor would have (EBADF) and a
// program that checks its output still reports it. Call first thing in main.
void OpenStandardDescriptors();

} // namespace norvanta
