#pragma once
// Connects the drag previews of the main grid and of the open folder, and the spring-loaded
// folders' blink state, to the views and pagers that read them.

class PagedGridView;
struct FolderPageServices;
struct FolderViewServices;
struct MainGridPagingServices;
struct MainGridTileServices;

void installDragPreviewWiring(MainGridTileServices& tiles);
// An open folder's view reads and drives the folder's preview.
void fillFolderDragPreviewServices(FolderViewServices& folder);
// What an open folder's pages read of the folder's drag preview: its cells, page count and changes.
void fillFolderPagePreview(FolderPageServices& pages);
// What the main grid's page switching reads and drives of the main grid's preview.
void fillMainGridPagingPreview(MainGridPagingServices& paging);
// The folder open in the compact window previews drags on the folder's preview too.
void connectCompactFolderDragPreview(PagedGridView& grid);
