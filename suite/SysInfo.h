// What the suite asks the system about its user and files: the registered owner and organisation,
// the default mail account's address, the syntax check of an address, and a recursive file search.
#pragma once

#include "suite/QvIniFiles.h"

#include <functional>
#include <string>

namespace norvanta {

// Called by FindFiles with each folder it searches.
using FolderNotify = std::function<void(const TPath& folder)>;

// Owner and organisation from the text values "RegisteredOwner" and "RegisteredOrganization" of
// HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion, each still empty one then from
// ...\Windows\CurrentVersion. A key that does not open for full access is passed over; both are
// empty when nothing is found. A value of another type raises ERegistryException.
void GetRegisteredUser(std::string& owner, std::string& organisation);

// The first non-empty, valid address among the five address values of the default Internet mail
// account (HKEY_CURRENT_USER\Software\Microsoft\Internet Account Manager); empty text when there
// is none. A value of another type raises ERegistryException.
std::string GetDefaultMailAddress();

// True for the atom characters of an address: 33 to 126 but ( ) < > @ , ; : \ " . [ ] /, and
// every code from 128 to 255.
bool IsAtomChar(unsigned char c);

// The syntax check of an address: dot-separated words (atoms or quoted strings), "@", and a domain
// of at least two labels that begin with a letter and end with a letter or digit.
bool IsValidEmailAddress(const std::string& text);

// Appends to `list` (not cleared) JoinPath(folder, name) of every entry of `folder` whose name
// matches `mask` ("*" any run, "?" any one byte, "*.*" everything) and that is not a
// folder (hidden and system files included); calls `notify` (if set) with `folder` before
// appending. With `recurse`, then searches every subfolder that is neither hidden (name begins
// with ".") nor a symbolic link, depth first. The names of each folder are taken in byte order.
// An empty, missing or unreadable folder gives nothing; nothing is raised. Folder, mask and the
// paths found are the system's bytes.
void FindFiles(const TPath& folder, const TPath& mask, TStrings& list, const FolderNotify& notify,
               bool recurse);

} // namespace norvanta
