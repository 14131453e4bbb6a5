# Document store figures on PostgreSQL (needs ORVANEL_TEST_PG_URL at run time).
add_executable(docdb_pg_bench ${CMAKE_CURRENT_LIST_DIR}/docdb_pg_bench.cpp)
target_include_directories(docdb_pg_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../tests)
target_link_libraries(docdb_pg_bench PRIVATE docdb_postgres benchmark::benchmark Qt6::Core PkgConfig::LIBPQ)
