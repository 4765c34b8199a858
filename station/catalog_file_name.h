// Names of goods catalog files: "X" + 8 characters + "_" + 6 characters and
// the extension, "X????????_??????.txt" as delivered and ".dat" in use.
#pragma once

#include <string>
#include <string_view>

inline constexpr const char* kCatalogMaskDat = "X????????_??????.dat";
inline constexpr const char* kCatalogMaskTxt = "X????????_??????.txt";

// Orders two catalog names by age: characters 1 to 8 compared byte by byte,
// then characters 10 to 15; the extension plays no part. <0 older, 0 equally
// new, >0 newer.
int CompareCatalogAge(std::string_view a, std::string_view b);
inline bool IsNotOlderCatalog(std::string_view name, std::string_view reference) {
  return CompareCatalogAge(name, reference) >= 0;
}

// A name the mail folder may bring as a catalog: at least 20 characters, the
// capital letter "X" first and ".txt" in any letter case as characters 16 to
// 19. (The masks that find catalogs at start-up take either case.)
bool IsArrivingCatalogName(std::string_view name);

// The name with its extension (the text after the last ".") replaced.
std::string ChangeExtension(std::string_view name, std::string_view extension);
// True when the extension of the name is the given one in any letter case.
bool HasExtension(std::string_view name, std::string_view extension);
