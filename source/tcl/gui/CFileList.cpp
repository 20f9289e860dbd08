/*
 * Stores heap copies of file references in a pointer array and deletes them on disposal.
 */
#include "CFileList.h"

#include <memory>

void CFileList::IFileList() { IArray(sizeof(XFile*)); }

void CFileList::Dispose() {
    for (SInt32 i = 1; i <= GetNumItems(); ++i) delete NthFile(i);
    CArray::Dispose();
}

void CFileList::AddFile(const XFile& file) {
    auto copy = std::make_unique<XFile>(file);
    XFile* item = copy.get();
    InsertAtEnd(&item);
    // Released last, so that a throwing InsertAtEnd still has the copy deleted.
    copy.release();
}

XFile* CFileList::NthFile(SInt32 n) const {
    if (n < 1 || n > GetNumItems()) return nullptr;
    XFile* file;
    Retrieve(&file, n);
    return file;
}
