# Document store figures on the document server over PostgreSQL, beside bare libpq (needs
# ORVANEL_TEST_PG_URL at run time).
if(TARGET docdb_remote AND TARGET orvanel_test_server)
    add_executable(docdb_pg_bench ${CMAKE_CURRENT_LIST_DIR}/docdb_pg_bench.cpp)
    target_include_directories(docdb_pg_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../tests)
    target_link_libraries(docdb_pg_bench PRIVATE remote_delay_proxy docdb_remote orvanel_test_server docdb_postgres
        benchmark::benchmark Qt6::Core PkgConfig::LIBPQ)
endif()
