#pragma once

// Health-records accounts and their records seeded from the state root's
// "fixtures/health-records.json", so that a headless run of the health app
// starts with connected accounts. Read once per process, when the first
// health-records store is made; a missing file seeds nothing.
//
//   {"accounts": [{"title": "North Clinic", "subtitle": "Springfield",
//                  "state": 1,                     (optional; 3: in error)
//                  "records": [{"kind": "condition", "title": "Asthma", "date": "2025-12-03",
//                               "codings": [{"system": "clinical-terms", "code": "195967001",
//                                            "display": "Asthma", "concept": "Reactive airway disease"}]}]}]}
//
// Kinds as XJMakeMedicalRecordOfKind names them; a coding's optional
// "concept" is what the store's code table names it. The provider
// directory and what the next first logins bring, in order:
//
//    "providers": [{"id": "cedar", "title": "Cedar Clinic", "locality": "Riverton",
//                   "latitude": 45.5, "longitude": -122.6,  (optional)
//                   "gateways": [{"id": "cedar-portal", "title": "Cedar Portal"}]}],
//    "logins": [{"gateway": "cedar-portal", "title": "Cedar Clinic", "subtitle": "Riverton"}]
//
// A login still needs the state its session handed out. A malformed entry is
// refused with a log line and the others are kept.

#include <string>

void XJHealthRecordsStoreLoadFixtures();
// The reading itself, from any file (test face): the number of records seeded.
size_t XJHealthRecordsStoreLoadFixturesAtPath(const std::string& path);
