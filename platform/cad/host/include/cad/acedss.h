#pragma once
// Selection sets and entity names.
//
// An entity name (ads_name) carries the entity's object id; a selection-set
// name carries the host's set number. Sets are freed with acedSSFree; the
// host frees the sets still held when the drawing closes.
#include "cad/adsdefs.h"

class AcDbObjectId;

// Builds a selection set.
//   str == L"_I" or L"I": the drawing's pick-first selection (set by SELECT),
//       when it holds at least one entity passing the filter; RTERROR
//       otherwise (nothing is asked).
//   str == nullptr or L"": prompts "Select objects: " until Enter; each
//       answer is an entity handle (hexadecimal), ALL, L (the last entity
//       made), P (the previous selection of the drawing), or a window
//       "W x1,y1 x2,y2" of insertion points in drawing coordinates. Found
//       entities print "1 found" / "n found"; unknown input prints
//       "*Invalid selection*" and asks again. Enter answers the set, or
//       RTERROR when nothing was selected; cancel answers RTCAN.
//   str == L"_X" or L"X": every entity of the drawing passing the filter.
//   pt1, pt2: unused (no points are picked in this host).
// filter: a result-buffer chain of (group code, value) tests that all must
// hold: 0 (entity type, "INSERT" admits every block reference, multiple
// inserts included; a comma list "INSERT,LINE" and "*" wild cards), 2 (block
// name), 8 (layer name). Texts compare ignoring case with * and ? wild cards.
int acedSSGet(const ACHAR* str, const void* pt1, const void* pt2, const resbuf* filter,
              ads_name ss);
// Answers the number of entities in *len.
int acedSSLength(const ads_name ss, std::int32_t* len);
// The i-th entity name (from 0); RTERROR beyond the end.
int acedSSName(const ads_name ss, std::int32_t i, ads_name entres);
int acedSSFree(const ads_name ss);
// Adds an entity to a set (a new set when ss is null) / removes it.
int acedSSAdd(const ads_name ename, const ads_name sname, ads_name result);
int acedSSDel(const ads_name ename, const ads_name ss);
// Sets the pick-first selection of the current drawing (SELECT does this).
int acedSSSetFirst(const ads_name pset, const ads_name unused);

// Entity names and object ids. Answer the database's status (0 success).
int acdbGetObjectId(AcDbObjectId& objId, const ads_name objName);
int acdbGetAdsName(ads_name& objName, AcDbObjectId objId);
