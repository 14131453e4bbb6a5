# Print figures: a kitchen ticket from the order print service to the last byte at a
# local printer, on the embedded store.
add_executable(print_bench ${CMAKE_CURRENT_LIST_DIR}/print_bench.cpp)
target_include_directories(print_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../tests)
target_link_libraries(print_bench PRIVATE printing_application printing_test_support orders_data docdb_sqlite
    kvstore core_time benchmark::benchmark Qt6::Core Qt6::Network PkgConfig::SQLITE3)
