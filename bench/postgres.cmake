# Document store figures on the document server over PostgreSQL, beside bare libpq (needs
# ORVANEL_TEST_PG_URL at run time).
if(TARGET docdb_remote AND TARGET orvanel_test_server)
    add_executable(docdb_pg_bench ${CMAKE_CURRENT_LIST_DIR}/docdb_pg_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/core_app_bench_main.cpp)
    target_include_directories(docdb_pg_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../tests)
    target_link_libraries(docdb_pg_bench PRIVATE remote_delay_proxy docdb_remote orvanel_test_server docdb_postgres
        benchmark::benchmark Qt6::Core PkgConfig::LIBPQ)
endif()

# Print jobs of a year through the document server: the duplicate check and the changes
# since a server time, at 100 and 100,000 jobs, beside bare libpq.
if(TARGET docdb_remote AND TARGET orvanel_test_server)
    add_executable(print_jobs_server_bench ${CMAKE_CURRENT_LIST_DIR}/print_jobs_server_bench.cpp
                                           ${CMAKE_CURRENT_LIST_DIR}/core_app_bench_main.cpp)
    target_include_directories(print_jobs_server_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../tests)
    target_link_libraries(print_jobs_server_bench PRIVATE remote_delay_proxy docdb_remote orvanel_test_server docdb_postgres
        benchmark::benchmark Qt6::Core)
endif()
