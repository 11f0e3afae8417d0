#pragma once
// Acad::ErrorStatus: the status every database call returns. eOk is 0 and
// every other value is a failure; callers test each call. The numeric values
// of the failures are ours (only eOk == 0 is relied on anywhere).

namespace Acad {

enum ErrorStatus : int {
  eOk = 0,
  eNotImplementedYet,
  eNotApplicable,          // the call makes no sense for this object
  eInvalidInput,           // an argument is out of range or malformed
  eBufferTooSmall,
  eInvalidOpenState,
  eKeyNotFound,            // no such name, handle or object
  eDuplicateKey,
  eDuplicateRecordName,    // a symbol table already has the name (ignoring case)
  eNullObjectId,
  eNullHandle,
  eNullObjectPointer,
  eWasErased,              // erased objects are not opened
  eWasNotErased,
  eWasOpenedForWrite,      // someone holds it open for write
  eWasOpenedForRead,       // someone holds it open for read; no write-open now
  eNotOpenForWrite,        // a setter ran on an object not open for write
  eNotOpenForRead,         // close of an object that is not open
  eAtMaxReaders,
  eNotInDatabase,          // the object is not database resident
  eAlreadyInDb,            // the object is already in a database, or owned
  eWrongDatabase,          // the ids belong to different databases
  eHandleInUse,            // another object already has that handle
  eInvalidOwnerObject,     // the owner cannot own that object
  eNotAnEntity,            // acdbOpenAcDbEntity on an object that is no entity
  eNotThatKindOfClass,     // the object is not of the requested class
  eWrongObjectType,
  eOnLockedLayer,          // write-open of an entity on a locked layer
  eCannotBeErasedByCaller, // model space, layer 0, the current layer
  eInvalidLayer,           // the layer is hidden or erased
  eBadDxfSequence,         // the DXF layer: tags out of order
  eInvalidIndex,
  eNoDatabase,             // no working database
  eInvalidDxfCode,
  eBadDxfFile,
  eFileAccessErr,
  eFilerError,
};

}  // namespace Acad

// The name of a status ("eWasErased"), for messages and test output.
const wchar_t* acadErrorStatusText(Acad::ErrorStatus status);
