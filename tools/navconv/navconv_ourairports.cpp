// The OurAirports CSV files (navaids.csv, runways.csv, airports.csv).
#include "tools/navconv/navconv.h"
#include "tools/navconv/navconv_parse.h"

using namespace navconv_detail;

// ---------------- OurAirports ----------------

bool readOurAirportsNavaids(const std::string& path, NavData* data, std::string* error) {
  // slaved_variation_deg is read below but is not in the required list, so a file without that
  // column is still accepted.
  const std::vector<const char*> required = {"ident", "name", "type", "latitude_deg", "longitude_deg",
                                             "magnetic_variation_deg"};
  return forEachCsvRow(path, required, error, [data](const CsvColumns& cols, const std::vector<std::string>& row) {
    const uint32_t flags = navaidTypeFlags(cols.get(row, "type"));
    double lat, lon;
    // An unknown type word gives flags 0, and that row counts as skipped just like a row with a
    // bad position.
    if (flags == 0 || !toNumber(cols.get(row, "latitude_deg"), &lat) ||
        !toNumber(cols.get(row, "longitude_deg"), &lon) || !validPosition(lat, lon)) {
      ++data->skippedLines;
      return;
    }
    PodNavaidIn n{};
    n.ident = cols.get(row, "ident");
    n.name = utf8::toLatin1(cols.get(row, "name"));
    n.typeFlags = flags;
    n.latitudeSeconds = latitudeArcSeconds(lat);
    n.longitudeSeconds = eastwardLongitudeArcSeconds(lon);
    // A VOR's radials follow the variation it was aligned to (slaved); other
    // stations only have the local magnetic variation.
    double var;
    // A VOR takes the slaved value when it parses and otherwise the magnetic one; other types only
    // use the magnetic one. If neither parses, has is false, the variation is 0 and finishNavData
    // later copies the nearest VOR's value.
    bool has = ((flags & kNavVor) && toNumber(cols.get(row, "slaved_variation_deg"), &var)) ||
               toNumber(cols.get(row, "magnetic_variation_deg"), &var);
    // Values in the 0..360 form are turned into signed ones, so 356.7 becomes -3.3.
    n.variation = has ? normalizeVariation(var) : 0.0;
    data->navaids.push_back(n);
    data->navaidHasVariation.push_back(has);
  });
}

bool readOurAirportsRunways(const std::string& path, bool airportsFromRunways, NavData* data,
                            std::string* error) {
  // closed is not required; a row is dropped only when that column reads exactly "1".
  const std::vector<const char*> required = {"airport_ident",   "le_ident",        "le_latitude_deg",
                                             "le_longitude_deg", "he_ident",        "he_latitude_deg",
                                             "he_longitude_deg"};
  // Per airport ident, sums collects the latitude and longitude totals, the number of ends and the
  // order in which each ident first appeared.
  PositionSums sums;
  const bool read = forEachCsvRow(path, required, error, [&](const CsvColumns& cols, const std::vector<std::string>& row) {
    double lat1, lon1, lat2, lon2;
    if (cols.get(row, "closed") == "1" || !toNumber(cols.get(row, "le_latitude_deg"), &lat1) ||
        !toNumber(cols.get(row, "le_longitude_deg"), &lon1) || !toNumber(cols.get(row, "he_latitude_deg"), &lat2) ||
        !toNumber(cols.get(row, "he_longitude_deg"), &lon2) || !validPosition(lat1, lon1) ||
        !validPosition(lat2, lon2)) {
      // A row counts as skipped when it is closed or when either end lacks a valid position.
      ++data->skippedLines;  // most rows give no end positions
      return;
    }
    const std::string airport = cols.get(row, "airport_ident");
    PodRunwayIn r{};
    r.key = airport;
    r.key2 = cols.get(row, "le_ident") + "/" + cols.get(row, "he_ident");
    r.latitude1 = latitudeArcSeconds(lat1);
    r.longitude1 = eastwardLongitudeArcSeconds(lon1);
    r.latitude2 = latitudeArcSeconds(lat2);
    r.longitude2 = eastwardLongitudeArcSeconds(lon2);
    data->runways.push_back(r);
    // Both ends are added, so every summed airport has a count of at least 2; an empty ident makes
    // a runway but no airport.
    if (airportsFromRunways && !airport.empty()) {
      sums.add(airport, lat1, lon1);
      sums.add(airport, lat2, lon2);
    }
  });
  if (!read) return false;
  // Airports come out in first-seen order, each at the mean of its ends; ends at latitudes 10.0
  // and 10.2 give 10.1.
  for (const std::string& id : sums.order) {
    const auto& s = sums.sum[id];
    const int n = sums.count[id];
    PodAirportIn a{};
    a.ident = id;
    a.shortIdent = id.substr(0, 4);
    a.name = id;  // the runway file names no airport
    a.latitudeSeconds = latitudeArcSeconds(s.first / n);
    a.longitudeSeconds = eastwardLongitudeArcSeconds(s.second / n);
    data->airports.push_back(a);
  }
  return true;
}

bool readOurAirportsAirports(const std::string& path, NavData* data, std::string* error) {
  const std::vector<const char*> required = {"ident", "type", "name", "latitude_deg", "longitude_deg"};
  return forEachCsvRow(path, required, error, [data](const CsvColumns& cols, const std::vector<std::string>& row) {
    const std::string type = cols.get(row, "type");
    // Other types are left out without adding to skippedLines; only a kept type with a bad
    // position counts.
    if (type != "large_airport" && type != "medium_airport" && type != "small_airport") return;
    double lat, lon;
    if (!toNumber(cols.get(row, "latitude_deg"), &lat) || !toNumber(cols.get(row, "longitude_deg"), &lon) ||
        !validPosition(lat, lon)) {
      ++data->skippedLines;
      return;
    }
    PodAirportIn a{};
    a.ident = cols.get(row, "ident");
    const std::string iata = cols.get(row, "iata_code");
    // The short ident is iata_code when given, otherwise the first four characters of ident, so
    // "ABCDE" gives "ABCD".
    a.shortIdent = iata.empty() ? a.ident.substr(0, 4) : iata;
    a.name = utf8::toLatin1(cols.get(row, "name"));
    a.latitudeSeconds = latitudeArcSeconds(lat);
    a.longitudeSeconds = eastwardLongitudeArcSeconds(lon);
    data->airports.push_back(a);
  });
}
