# The browser build (make web): everything but the SDL backend, compiled to wasm with
# emscripten, with our own page, manifest, service worker and icons in build-web/.
# CMakeLists.txt includes this file when the toolchain is emscripten, and stops there.

set(FL_WEB_DIR ${CMAKE_SOURCE_DIR}/web)
set(FL_WEB_CACHE "$ENV{FL_WEB_CACHE}")
if(NOT FL_WEB_CACHE)
  if(DEFINED ENV{XDG_CACHE_HOME})
    set(FL_WEB_CACHE "$ENV{XDG_CACHE_HOME}/fistline-web")
  else()
    set(FL_WEB_CACHE "$ENV{HOME}/.cache/fistline-web")
  endif()
endif()

# The header-only libraries come from the host's Debian packages, through a folder of their
# own so that no other host header is seen.
set(FL_HOST_INCLUDE ${CMAKE_BINARY_DIR}/host-include)
file(MAKE_DIRECTORY ${FL_HOST_INCLUDE})
foreach(lib fmt glm nlohmann CLI)
  if(NOT EXISTS ${FL_HOST_INCLUDE}/${lib})
    file(CREATE_LINK /usr/include/${lib} ${FL_HOST_INCLUDE}/${lib} SYMBOLIC)
  endif()
endforeach()
find_path(STB_INCLUDE_DIR stb_truetype.h PATHS /usr/include/stb NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_file(FISTLINE_FONT NAMES DejaVuSans-Bold.ttf
  PATHS /usr/share/fonts/truetype/dejavu /usr/share/fonts/TTF NO_CMAKE_FIND_ROOT_PATH REQUIRED)

set(FL_WARNINGS -Wall -Wextra -Wpedantic -Wno-unused-parameter)
if(FISTLINE_WERROR)
  list(APPEND FL_WARNINGS -Werror)
endif()

# The coroutine types come from the library's experimental header (compat/coroutine).
add_compile_options(-include ${CMAKE_SOURCE_DIR}/platform/backend/web/WebCompat.h -Wno-deprecated-experimental-coroutine)
include_directories(BEFORE SYSTEM ${CMAKE_SOURCE_DIR}/platform/backend/web/compat)
include_directories(SYSTEM ${FL_HOST_INCLUDE} ${STB_INCLUDE_DIR})
add_compile_definitions(FMT_HEADER_ONLY GLM_FORCE_RADIANS GLM_ENABLE_EXPERIMENTAL)

file(WRITE ${CMAKE_BINARY_DIR}/empty_unit.cpp "// intentionally empty\n")

# --- engine ---
set(FL_PLATFORM_DIRS core content services audio render anim physics ui)
set(FL_PLATFORM_SRC)
foreach(dir ${FL_PLATFORM_DIRS})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/${dir}/*.cpp)
  list(APPEND FL_PLATFORM_SRC ${_src})
endforeach()
add_library(platform STATIC ${FL_PLATFORM_SRC})
target_include_directories(platform PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(platform PRIVATE ${FL_WARNINGS})
# One thread: the content read-ahead and the clip workers find no thread to start and do
# their work inline on the caller's; only these two files need the failed start reported as
# the exception they already catch.
set_source_files_properties(${CMAKE_SOURCE_DIR}/platform/content/Resources.cpp
  ${CMAKE_SOURCE_DIR}/platform/audio/Audio.cpp PROPERTIES COMPILE_OPTIONS "-fexceptions")

# Bullet, built for wasm by `scripts/install-deps web`, once the physics layer has sources.
file(GLOB _physics CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/physics/*.cpp)
if(_physics)
  find_path(FL_BULLET_INCLUDE btBulletDynamicsCommon.h PATHS ${FL_WEB_CACHE}/bullet-wasm/include
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT FL_BULLET_INCLUDE)
    message(FATAL_ERROR "No Bullet for wasm in ${FL_WEB_CACHE}/bullet-wasm: run scripts/install-deps web")
  endif()
  target_include_directories(platform SYSTEM PUBLIC ${FL_BULLET_INCLUDE} ${FL_BULLET_INCLUDE}/bullet)
  target_link_libraries(platform PUBLIC ${FL_WEB_CACHE}/bullet-wasm/lib/libBulletDynamics.a
    ${FL_WEB_CACHE}/bullet-wasm/lib/libBulletCollision.a ${FL_WEB_CACHE}/bullet-wasm/lib/libLinearMath.a)
endif()

# --- backends: headless (the node run), the shared GL drawing on WebGL 2, the browser ---
file(GLOB FL_HEADLESS_SRC CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/backend/headless/*.cpp)
add_library(backend_headless STATIC ${FL_HEADLESS_SRC})
target_compile_options(backend_headless PRIVATE ${FL_WARNINGS})
target_link_libraries(backend_headless PUBLIC platform)

file(GLOB FL_GL_SRC CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/backend/gl/*.cpp)
add_library(backend_gl STATIC ${FL_GL_SRC})
target_compile_options(backend_gl PRIVATE ${FL_WARNINGS})
target_compile_definitions(backend_gl PUBLIC FL_GL_HEADER="GLES3/gl3.h")
target_link_libraries(backend_gl PUBLIC platform)

file(GLOB FL_WEB_SRC CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/backend/web/*.cpp)
add_library(backend_web STATIC ${FL_WEB_SRC})
target_compile_options(backend_web PRIVATE ${FL_WARNINGS})
target_link_libraries(backend_web PUBLIC platform backend_gl)

# --- the game ---
set(FL_GAME_DIRS framework combat progression world telemetry devtools scenes)
set(FL_GAME_SRC)
foreach(dir ${FL_GAME_DIRS})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  list(APPEND FL_GAME_SRC ${_src})
endforeach()
add_library(game STATIC ${FL_GAME_SRC})
target_compile_options(game PRIVATE ${FL_WARNINGS})
target_link_libraries(game PUBLIC platform)

# --- the programs: the page's game, and the same game headless under node ---
set(FL_WEB_APP_SRC ${CMAKE_SOURCE_DIR}/app/WebMain.cpp ${CMAKE_SOURCE_DIR}/app/CommandLine.cpp)
set(FL_WEB_LINK -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sEXIT_RUNTIME=0
  -sDISABLE_EXCEPTION_CATCHING=0 "-sEXPORTED_RUNTIME_METHODS=['FS','callMain']"
  "-sEXPORTED_FUNCTIONS=['_main','_fl_web_flushed','_fl_web_audio_mix']")

add_executable(fistline ${FL_WEB_APP_SRC})
target_compile_options(fistline PRIVATE ${FL_WARNINGS})
target_compile_definitions(fistline PRIVATE FL_VERSION="${PROJECT_VERSION}")
target_link_libraries(fistline PRIVATE game backend_web backend_headless)
target_link_options(fistline PRIVATE ${FL_WEB_LINK} -sENVIRONMENT=web -sMIN_WEBGL_VERSION=2
  -sMAX_WEBGL_VERSION=2 -lidbfs.js -sMODULARIZE=0 -sINVOKE_RUN=0
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/content@/content" "SHELL:--preload-file ${FISTLINE_FONT}@/fonts/ui.ttf"
  "SHELL:--js-library ${CMAKE_SOURCE_DIR}/platform/backend/web/WebLibrary.js"
  "SHELL:--pre-js ${FL_WEB_DIR}/program-pre.js")
# The content package is made at link time: a changed content file links again.
file(GLOB_RECURSE FL_WEB_CONTENT CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/*)
set_target_properties(fistline PROPERTIES SUFFIX ".js"
  LINK_DEPENDS "${CMAKE_SOURCE_DIR}/platform/backend/web/WebLibrary.js;${FL_WEB_DIR}/program-pre.js;${FL_WEB_CONTENT}")

add_executable(fistline-node ${FL_WEB_APP_SRC})
target_compile_options(fistline-node PRIVATE ${FL_WARNINGS})
target_compile_definitions(fistline-node PRIVATE FL_VERSION="${PROJECT_VERSION}")
target_link_libraries(fistline-node PRIVATE game backend_web backend_headless)
target_link_options(fistline-node PRIVATE ${FL_WEB_LINK} -sENVIRONMENT=node -lnodefs.js
  "SHELL:--embed-file ${CMAKE_SOURCE_DIR}/content@/content" "SHELL:--embed-file ${FISTLINE_FONT}@/fonts/ui.ttf"
  "SHELL:--js-library ${CMAKE_SOURCE_DIR}/platform/backend/web/WebLibrary.js"
  "SHELL:--pre-js ${FL_WEB_DIR}/program-pre.js" "SHELL:--pre-js ${FL_WEB_DIR}/node-pre.js")
set_target_properties(fistline-node PROPERTIES SUFFIX ".js"
  LINK_DEPENDS "${CMAKE_SOURCE_DIR}/platform/backend/web/WebLibrary.js;${FL_WEB_DIR}/program-pre.js;${FL_WEB_DIR}/node-pre.js;${FL_WEB_CONTENT}")

# --- the page, its manifest, service worker and icons ---
set(FL_WEB_PAGE_FILES index.html manifest.webmanifest)
set(FL_WEB_PAGE_OUT)
foreach(f ${FL_WEB_PAGE_FILES})
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${f} COMMAND ${CMAKE_COMMAND} -E copy ${FL_WEB_DIR}/${f} ${CMAKE_BINARY_DIR}/${f}
    DEPENDS ${FL_WEB_DIR}/${f})
  list(APPEND FL_WEB_PAGE_OUT ${CMAKE_BINARY_DIR}/${f})
endforeach()
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/icons/icon-192.png ${CMAKE_BINARY_DIR}/icons/icon-512.png
  COMMAND python3 ${FL_WEB_DIR}/make-icons ${CMAKE_BINARY_DIR}/icons DEPENDS ${FL_WEB_DIR}/make-icons)
# The service worker, with the build's files and a version from their contents.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/sw.js
  COMMAND python3 ${FL_WEB_DIR}/make-precache ${FL_WEB_DIR}/sw.js ${CMAKE_BINARY_DIR}
  DEPENDS fistline ${FL_WEB_PAGE_OUT} ${CMAKE_BINARY_DIR}/icons/icon-192.png ${FL_WEB_DIR}/make-precache
  ${FL_WEB_DIR}/sw.js)
add_custom_target(web_page ALL DEPENDS ${CMAKE_BINARY_DIR}/sw.js)
