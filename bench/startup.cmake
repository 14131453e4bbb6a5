# Start to the login page, beside a minimal Qt Quick login page.
if(ORVANEL_WITH_UI)
    add_executable(minimal_login_page ${CMAKE_CURRENT_LIST_DIR}/minimal_login_page.cpp)
    target_link_libraries(minimal_login_page PRIVATE Qt6::Quick Qt6::QuickControls2)

    add_executable(startup_bench ${CMAKE_CURRENT_LIST_DIR}/startup_bench.cpp)
    target_link_libraries(startup_bench PRIVATE benchmark::benchmark Qt6::Core)
    target_compile_definitions(startup_bench PRIVATE
        ORVANEL_POS_PATH="$<TARGET_FILE:orvanel_pos>"
        MINIMAL_LOGIN_PAGE_PATH="$<TARGET_FILE:minimal_login_page>")
    add_dependencies(startup_bench orvanel_pos minimal_login_page)
endif()
