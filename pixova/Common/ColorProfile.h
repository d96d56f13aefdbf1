#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Pixova {

// Colour profiles travel with bitmaps as temporary "ICM" files in the user's temporary
// folder; the library removes any left behind when it stops.

// Writes the bytes into a new temporary profile file and returns its path.
std::string CreateProfileByData(const std::uint8_t* buffer, std::size_t size);

// Copies a profile file into a new temporary profile file and returns its path.
std::string DuplicateColorProfile(const std::string& sourcePath);

// The whole content of a profile file; an empty path raises CmException.
std::vector<std::uint8_t> GetProfileData(const std::string& path);

// Deletes a temporary profile file made by the functions above.
void DeleteProfileFile(const std::string& path) noexcept;

// Deletes every temporary profile file still present (called when the library stops).
void RemoveTemporaryProfiles() noexcept;

// The user's temporary folder, without a trailing slash.
std::string TemporaryFolder();

}  // namespace Pixova
