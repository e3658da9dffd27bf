# lld links the same objects as GNU ld in a fraction of its time (the test programs each link the whole shared code
# with the framework in it). The Windows module keeps binutils' linker, which writes the import and export tables
# and the version resource that its tests check.
option(KELVO_USE_LLD "Link with lld where the compiler takes -fuse-ld=lld" ON)
if(KELVO_USE_LLD AND NOT WIN32)
    include(CheckLinkerFlag)
    check_linker_flag(CXX -fuse-ld=lld KELVO_LINKER_LLD)
    if(KELVO_LINKER_LLD)
        add_link_options(-fuse-ld=lld)
    endif()
endif()
