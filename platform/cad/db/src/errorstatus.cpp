/*
 * Turns a status code into the text of its own enumerator name, so that eOk comes out as "eOk".
 * One switch does the work, and the strings are literals that callers must not free.
 */
#include "cad/errorstatus.h"

const wchar_t* acadErrorStatusText(Acad::ErrorStatus status) {
  switch (status) {
// Each use becomes a case label and a return of the same name as a wide literal, which keeps label
// and text from drifting apart.
#define SB_ES(name) \
  case Acad::name:  \
    return L## #name;
    SB_ES(eOk)
    SB_ES(eNotImplementedYet)
    SB_ES(eNotApplicable)
    SB_ES(eInvalidInput)
    SB_ES(eBufferTooSmall)
    SB_ES(eInvalidOpenState)
    SB_ES(eKeyNotFound)
    SB_ES(eDuplicateKey)
    SB_ES(eDuplicateRecordName)
    SB_ES(eNullObjectId)
    SB_ES(eNullHandle)
    SB_ES(eNullObjectPointer)
    SB_ES(eWasErased)
    SB_ES(eWasNotErased)
    SB_ES(eWasOpenedForWrite)
    SB_ES(eWasOpenedForRead)
    SB_ES(eNotOpenForWrite)
    SB_ES(eNotOpenForRead)
    SB_ES(eAtMaxReaders)
    SB_ES(eNotInDatabase)
    SB_ES(eAlreadyInDb)
    SB_ES(eWrongDatabase)
    SB_ES(eHandleInUse)
    SB_ES(eInvalidOwnerObject)
    SB_ES(eNotAnEntity)
    SB_ES(eNotThatKindOfClass)
    SB_ES(eWrongObjectType)
    SB_ES(eOnLockedLayer)
    SB_ES(eCannotBeErasedByCaller)
    SB_ES(eInvalidLayer)
    SB_ES(eBadDxfSequence)
    SB_ES(eInvalidIndex)
    SB_ES(eNoDatabase)
    SB_ES(eInvalidDxfCode)
    SB_ES(eBadDxfFile)
    SB_ES(eFileAccessErr)
    SB_ES(eFilerError)
#undef SB_ES
  }
  // Reached by a status that has no entry in the list above.
  return L"eUnknownStatus";
}
