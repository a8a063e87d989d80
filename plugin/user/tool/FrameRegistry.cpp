// eds-tool is linked statically, and the C start files of a static program register
// its unwind tables with the unwinder (__register_frame_info). The first exception
// then has the unwinder sort every one of the program's 8,000 frame entries: 4 ms,
// twice a small file's whole analysis, in any file whose analysis throws once (a
// value that does not convert, say). The link sends that registration here (--wrap),
// where it is dropped: the unwinder finds the entries through the program's own
// sorted table (.eh_frame_hdr, the PT_GNU_EH_FRAME header), as in a dynamic program.
extern "C" {

void __wrap___register_frame_info(const void* /*pBegin*/, void* /*pObject*/) {}

void* __wrap___deregister_frame_info(const void* /*pBegin*/)
{
    return nullptr;
}

} // extern "C"
